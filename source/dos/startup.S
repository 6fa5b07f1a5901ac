// The entry of KESTROW.COM. DOS loads a .COM at offset 0x100 of one segment, which it puts in
// every segment register, and jumps here. Everything up to the call of main is 8086 code, so that
// an 8086 or 286 is told it cannot run the program instead of meeting a 32-bit instruction.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    // DOS gives a .COM its largest free block. MS-DOS puts the stack at the block's end where
    // the block is less than 64 KiB; DOSBox puts it at FFFEh whatever the block's size, in
    // memory the program does not own. So the stack goes to the block's end here, before
    // anything is pushed, and a block without room for the data and the stack (heap.cpp's
    // 6 KiB) is refused; the heap takes what lies between.
    mov 2, %ax // the segment after the block, from the program segment prefix
    mov %cs, %bx
    sub %bx, %ax
    cmp $0x1000, %ax
    jae .Lwhole_segment
    mov $4, %cl
    shl %cl, %ax
    mov %ax, %sp
    cmp $__heap_start + 6 * 1024, %ax
    jb .Lno_memory
.Lwhole_segment:

    // An 8086 cannot clear flag bits 12 to 15; a 286 in real mode cannot set them.
    pushf
    pop %bx
    mov %bx, %ax
    and $0x0fff, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xf000, %ax
    cmp $0xf000, %ax
    je .Lno386
    mov %bx, %ax
    or $0xf000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $0xf000, %ax
    jz .Lno386

    // Sharing modes for opening a log beside its writer, and the "fail" answer to a critical
    // error, came with DOS 3.
    mov $0x30, %ah
    int $0x21
    cmp $3, %al
    jb .Lold_dos

    // The compiled code addresses through the 32-bit registers: their upper halves must be 0.
    movzwl %sp, %esp
    xor %ebp, %ebp
    cld
    mov $__bss_start, %di
    mov $__bss_end, %cx
    sub %di, %cx
    xor %al, %al
    rep stosb
    calll main
    mov $0x4c, %ah
    int $0x21

.Lno386:
    mov $.Lno386_text, %dx
    jmp .Lrefuse
.Lold_dos:
    mov $.Lold_dos_text, %dx
    jmp .Lrefuse
.Lno_memory:
    mov $.Lno_memory_text, %dx
.Lrefuse:
    mov $0x09, %ah
    int $0x21
    mov $0x4c02, %ax
    int $0x21

.Lno386_text:
    .ascii "Kestrow braucht einen 386 oder neuer.\r\n$"
.Lold_dos_text:
    .ascii "Kestrow braucht DOS 3.0 oder neuer.\r\n$"
.Lno_memory_text:
    .ascii "Kestrow hat nicht genug Speicher.\r\n$"

// Ctrl-C or Ctrl-Break while DOS reads or writes for the program: it ends at once with the
// status a Ctrl-C at the key wait gives. DOS puts back its own handlers as the program ends.
    .globl kestrowBreakHandler
kestrowBreakHandler:
    mov $0x4c03, %ax
    int $0x21

// A critical error (a drive not ready, a bad sector): the call that met it fails with an error
// code, which the program reports, instead of DOS asking "Abort, Retry, Fail?" while nobody
// may be at the keyboard.
    .globl kestrowCriticalErrorHandler
kestrowCriticalErrorHandler:
    mov $3, %al
    iret

// No executable stack: the note the linker looks for.
    .section .note.GNU-stack, "", @progbits
