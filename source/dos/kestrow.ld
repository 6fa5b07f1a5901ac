/* KESTROW.COM: one segment of at most 64 KiB for code, data, heap and stack, loaded at offset
   0x100 behind DOS's program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(16); __bss_end = .; }
    __heap_start = .;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*) }
}
/* No constructor runs before main, so none may be needed. */
ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor: the DOS program runs none")
ASSERT(__heap_start <= 0xc000, "the program leaves too little of its 64 KiB segment for the heap and the stack")
