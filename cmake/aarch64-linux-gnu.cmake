# Cross-compiles Kestrow for 64-bit ARM Linux (Debian's arm64, a Raspberry Pi 3 and later under
# a 64-bit system) with Debian's g++-aarch64-linux-gnu. Tests run under qemu-user.
set(KESTROW_CROSS_TRIPLET aarch64-linux-gnu)
set(KESTROW_DEBIAN_ARCHITECTURE arm64)
set(KESTROW_QEMU_NAME qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
