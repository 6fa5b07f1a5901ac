# What the toolchain files of Debian's Linux cross compilers share: the compiler, the cross
# C library's folder as the only place to find libraries and headers, and qemu-user to run
# the tests, on the processor KESTROW_QEMU_CPU names if one is named. A dynamic build's
# emulated runs load the C library from that folder; a static one (KESTROW_CROSS_STATIC:
# every program, tests too, linked with -static) loads nothing.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KESTROW_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KESTROW_CROSS_TRIPLET}-g++)

set(KESTROW_CROSS_ROOT /usr/${KESTROW_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH "${KESTROW_CROSS_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KESTROW_QEMU ${KESTROW_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KESTROW_QEMU}")
if(KESTROW_QEMU_CPU)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu "${KESTROW_QEMU_CPU}")
endif()
if(KESTROW_CROSS_STATIC)
    set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
else()
    # The cross C library's loader looks in /lib/<triplet> and /usr/lib/<triplet> before its own
    # folder, and the emulator finds a path missing under its root on the machine itself: there a
    # foreign architecture's installed package (libc6:arm64, libstdc++6:armhf) would be loaded in
    # place of the cross libraries. LD_LIBRARY_PATH, set for the emulated program alone, puts the
    # cross folder first, so that nothing installed changes what a test loads.
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L "${KESTROW_CROSS_ROOT}" -E "LD_LIBRARY_PATH=${KESTROW_CROSS_ROOT}/lib")
endif()
