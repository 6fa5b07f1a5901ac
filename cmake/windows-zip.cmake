# The Windows package, kestrow-<version>-win64.zip: one folder holding kestrow.exe, a short
# guide for Windows (README.txt), the licence (LICENSE.txt) and the manual page as HTML for a
# browser, rendered from man/kestrow.1 when the program is built.
find_program(KESTROW_MANDOC mandoc REQUIRED)
set(manual_html "${PROJECT_BINARY_DIR}/kestrow.html")
add_custom_command(
    OUTPUT "${manual_html}"
    COMMAND "${CMAKE_COMMAND}" "-DMANDOC=${KESTROW_MANDOC}" "-DINPUT=${PROJECT_SOURCE_DIR}/man/kestrow.1"
            "-DOUTPUT=${manual_html}" -P "${PROJECT_SOURCE_DIR}/cmake/man-to-html.cmake"
    DEPENDS man/kestrow.1 cmake/man-to-html.cmake
    VERBATIM
)
add_custom_target(kestrow_manual_html ALL DEPENDS "${manual_html}")

# The guide and the licence are kept with LF line ends in the sources, like every other text
# there, and given CR LF line ends here, when the build is configured (again whenever either
# changes), so that every Windows editor shows their lines. Named .txt so that Windows opens
# them with a text editor. Neither text holds a @name@ for configure_file to replace.
set(windows_guide "${PROJECT_BINARY_DIR}/README.txt")
set(windows_license "${PROJECT_BINARY_DIR}/LICENSE.txt")
configure_file(packaging/windows/README.txt "${windows_guide}" @ONLY NEWLINE_STYLE CRLF)
configure_file("${KESTROW_LICENSE_FILE}" "${windows_license}" @ONLY NEWLINE_STYLE CRLF)

install(TARGETS kestrow RUNTIME DESTINATION .)
install(FILES "${windows_guide}" "${windows_license}" "${manual_html}" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "kestrow-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)
