# The Windows package, kestrow-<version>-win64.zip: one folder holding kestrow.exe, the
# README, the licence and the manual page as HTML for a browser, rendered from man/kestrow.1
# when the program is built.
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

install(TARGETS kestrow RUNTIME DESTINATION .)
# Named so that Windows opens them with a text editor.
install(FILES README.md DESTINATION .)
install(FILES "${KESTROW_LICENSE_FILE}" DESTINATION . RENAME LICENSE.txt)
install(FILES "${manual_html}" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "kestrow-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
include(CPack)
