# The dos preset: KESTROW.COM built by a build of its own with the DOS toolchain
# (cmake/i386-dos.cmake, into build/dos/program), and beside it, built for this machine, the
# tests that run it under DOSBox and the ZIP for DOS users.
include(ExternalProject)
set(KESTROW_DOS_PROGRAM_FOLDER "${PROJECT_BINARY_DIR}/program")
ExternalProject_Add(
    kestrow_dos_program
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${KESTROW_DOS_PROGRAM_FOLDER}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i386-dos.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel
               "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}" "-DKESTROW_DOS_TEST_BUILD=${KESTROW_DEVELOPER_MODE}"
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${KESTROW_DOS_PROGRAM_FOLDER}/KESTROW.COM" "${KESTROW_DOS_PROGRAM_FOLDER}/KESTFLT.COM"
                     "${KESTROW_DOS_PROGRAM_FOLDER}/SCRDUMP.COM"
)

if(KESTROW_DEVELOPER_MODE)
    add_subdirectory(tests/reference)
    enable_testing()
    add_subdirectory(tests/dos)
endif()

include(cmake/dos-zip.cmake)
