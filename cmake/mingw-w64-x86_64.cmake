# Cross-compiles Kestrow for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# Tests run under Wine (wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTROW_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model: GoogleTest 1.12 wants std::mutex, which the win32 model lacks.
# winpthread is linked in statically.
set(CMAKE_C_COMPILER ${KESTROW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTROW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTROW_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTROW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# kestrow.exe and the test programs need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
