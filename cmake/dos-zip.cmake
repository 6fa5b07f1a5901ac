# kestrow-<version>-dos.zip: one folder of that name holding KESTROW.COM, the DOS guide
# (README.TXT), the licence (LICENSE.TXT) and the manual as text (KESTROW.TXT), each with CR LF
# line ends and an 8.3 name.
set(KESTROW_ZIP_FOLDER "kestrow-${PROJECT_VERSION}-dos")
set(dos_guide "${PROJECT_BINARY_DIR}/README.TXT")
set(dos_license "${PROJECT_BINARY_DIR}/LICENSE.TXT")
configure_file(packaging/dos/README.TXT "${dos_guide}" @ONLY NEWLINE_STYLE CRLF)
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${dos_license}" @ONLY NEWLINE_STYLE CRLF)

install(FILES "${KESTROW_DOS_PROGRAM_FOLDER}/KESTROW.COM" "${dos_guide}" "${dos_license}" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "${KESTROW_ZIP_FOLDER}")
include(CPack)
