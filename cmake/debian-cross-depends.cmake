# Read by CPack for the Debian package of a cross build. For a dynamic program, dpkg-shlibdeps
# looks for the program's libraries where they lie on the board itself, not in the folder of
# Debian's cross libraries;
# and the shlibs and symbols files of the cross library packages name those packages
# ("libgcc-s1-arm64-cross") or the library package with its architecture ("libc6:arm64"),
# some without a version. So the Depends are worked out here: dpkg-shlibdeps on the program
# with that folder as a library folder, each package named as it is called on the board, and
# one that the cross packages leave without a version held to at least the version the
# program was linked with.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# A statically linked program needs no library of the board, so no package either.
if(CPACK_KESTROW_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    message(STATUS "Depends of the ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} package: none, its program is linked statically")
    return()
endif()

set(architecture "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/cross-depends")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "Source: kestrow\n\nPackage: kestrow\nArchitecture: ${architecture}\n")
execute_process(
    COMMAND dpkg-shlibdeps "-l${CPACK_KESTROW_CROSS_LIBRARIES}" -O "${CPACK_KESTROW_PROGRAM}"
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE substvars
    ERROR_VARIABLE complaints
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${CPACK_KESTROW_PROGRAM}: ${result}\n${complaints}")
endif()
string(REPLACE ", " ";" found "${CMAKE_MATCH_1}")

set(depends "")
foreach(dependency IN LISTS found)
    if(NOT dependency MATCHES "^([^ :(]+)(:[^ (]+)? *(\\(.*\\))?$")
        message(FATAL_ERROR "dpkg-shlibdeps gave a dependency not understood: ${dependency}")
    endif()
    set(version "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "-${architecture}-cross$" "" package "${CMAKE_MATCH_1}")
    if(version STREQUAL "")
        execute_process(
            COMMAND dpkg-query -W -f=\${Version} "${package}-${architecture}-cross"
            OUTPUT_VARIABLE linked_with
            RESULT_VARIABLE result
        )
        # Upstream's version alone: the board's own package has a revision of its own.
        string(REGEX REPLACE "^[0-9]+:" "" linked_with "${linked_with}")
        string(REGEX REPLACE "-[^-]*$" "" linked_with "${linked_with}")
        if(NOT result EQUAL 0 OR linked_with STREQUAL "")
            message(FATAL_ERROR "no version of ${package}-${architecture}-cross to depend on")
        endif()
        set(version "(>= ${linked_with})")
    endif()
    list(APPEND depends "${package} ${version}")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
message(STATUS "Depends of the ${architecture} package: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
