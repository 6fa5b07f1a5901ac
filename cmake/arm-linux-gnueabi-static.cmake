# Cross-compiles Kestrow for every 32-bit ARM Linux board, from the Raspberry Pi 1 and Zero
# (ARMv6, ARM1176JZF-S) up, packaged for Debian's armhf (Raspberry Pi OS's 32-bit system).
# Debian's armhf cross toolchain cannot make such a program: its start files, libgcc.a and
# libc_nonshared.a are ARMv7 Thumb-2 code, linked into every program whatever -march says. Its
# armel cross compiler (g++-arm-linux-gnueabi) and libraries make ARMv5TE code with software
# floating point, which every ARM board since runs; linked statically, the program needs none
# of the board's libraries, so the armel ABI never meets the armhf system it runs on. The
# program's own code is ARMv6, the oldest processor of an armhf system, whose loads of a word
# need no alignment: as ARMv5TE code every such load of the line marking was a call to memcpy,
# four times as slow. Tests run under qemu-user on the Pi 1's processor.
set(KESTROW_CROSS_TRIPLET arm-linux-gnueabi)
set(KESTROW_DEBIAN_ARCHITECTURE armhf)
set(KESTROW_CROSS_STATIC ON)
set(KESTROW_CROSS_COMPILE_OPTIONS -march=armv6)
set(KESTROW_QEMU_NAME qemu-arm)
set(KESTROW_QEMU_CPU arm1176)
set(CMAKE_SYSTEM_PROCESSOR arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
