# Cross-compiles KESTROW.COM, the program for DOS on a 386 or later, with Debian's
# g++-i686-linux-gnu: 16-bit code (-m16: 32-bit instructions with operand and address size
# prefixes, as real mode runs them) for the i386 alone, with no C or C++ library and no libgcc,
# whose code is 32-bit; source/dos/ gives what the program needs of them. The C++ library's
# headers are used as they are: their templates (strings, views, arrays) compile to the
# program's own code. Linked by source/dos/kestrow.ld into one segment at 0x100, then copied
# out as the flat binary DOS loads.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-gcc)
set(CMAKE_OBJCOPY i686-linux-gnu-objcopy CACHE FILEPATH "")
# No C library to link a test program with: the compiler checks build a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(KESTROW_DOS_PROGRAM ON)
# KESTROW_REAL_MODE tells the core that it runs in one 64 KiB segment on a processor without a
# vector unit (source/core/reading/).
set(KESTROW_CROSS_COMPILE_OPTIONS
    -m16 -march=i386 -DKESTROW_REAL_MODE -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -ffunction-sections -fdata-sections)
set(CMAKE_ASM_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
