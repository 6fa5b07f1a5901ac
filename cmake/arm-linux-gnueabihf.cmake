# Cross-compiles Kestrow for 32-bit ARM Linux with hardware floating point (Debian's armhf,
# Raspberry Pi OS's 32-bit system) with Debian's g++-arm-linux-gnueabihf. Tests run under
# qemu-user.
set(KESTROW_CROSS_TRIPLET arm-linux-gnueabihf)
set(KESTROW_DEBIAN_ARCHITECTURE armhf)
set(KESTROW_QEMU_NAME qemu-arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
