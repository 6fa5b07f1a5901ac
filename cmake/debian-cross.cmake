# What the toolchain files of Debian's Linux cross compilers share: the compiler, the cross
# C library's folder as the only place to find libraries and headers, and qemu-user to run
# the tests, with that folder as the root it loads the C library from.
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
set(CMAKE_CROSSCOMPILING_EMULATOR "${KESTROW_QEMU};-L;${KESTROW_CROSS_ROOT}")
