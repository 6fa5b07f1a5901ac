# kestrow-<version>-dos.zip: the folder KESTROW, an 8.3 name as everything in it, holding
# KESTROW.COM, the DOS guide (README.TXT), the licence (LICENSE.TXT) and the manual as plain
# text (KESTROW.TXT, packaging/dos/kestrow-dos.1 with the parts it shares with man/kestrow.1),
# each text with CR LF line ends for DOS's editors and TYPE.
find_program(KESTROW_MANDOC mandoc REQUIRED)
set(manual_text "${PROJECT_BINARY_DIR}/KESTROW.TXT")
set(dos_page "${PROJECT_BINARY_DIR}/kestrow-dos.1")
add_custom_command(
    OUTPUT "${manual_text}" "${dos_page}"
    COMMAND "${CMAKE_COMMAND}" "-DMANDOC=${KESTROW_MANDOC}" "-DMANUAL_PAGE=${PROJECT_SOURCE_DIR}/man/kestrow.1"
            "-DWINDOWS_PAGE=${PROJECT_SOURCE_DIR}/packaging/dos/kestrow-dos.1" "-DASSEMBLED=${dos_page}"
            "-DOUTPUT=${manual_text}" -DZIP_FOLDER=KESTROW -DWINDOWS_BITS=16
            "-DMANUAL_PAGE_FOLDER=kestrow-${PROJECT_VERSION}-win64" -P "${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake"
    DEPENDS man/kestrow.1 packaging/dos/kestrow-dos.1 cmake/windows-manual.cmake
    VERBATIM
)
add_custom_target(kestrow_dos_manual ALL DEPENDS "${manual_text}")

set(dos_guide "${PROJECT_BINARY_DIR}/README.TXT")
set(dos_license "${PROJECT_BINARY_DIR}/LICENSE.TXT")
configure_file(packaging/dos/README.TXT "${dos_guide}" @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${dos_license}" @ONLY NEWLINE_STYLE CRLF)

install(FILES "${KESTROW_DOS_PROGRAM_FOLDER}/KESTROW.COM" "${dos_guide}" "${dos_license}" "${manual_text}"
        DESTINATION KESTROW)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "kestrow-${PROJECT_VERSION}-dos")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
