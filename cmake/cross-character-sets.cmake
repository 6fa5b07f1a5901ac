# glibc's character set modules (gconv) for the tests of a Debian cross build under qemu-user.
# The cross C library (libc6-<arch>-cross) ships none, so without them nothing converts code
# page 437 under the emulator. They are taken from Debian's package of the target's own C library
# (libc6:<arch>) of the same glibc release: downloaded, not installed, since an installed
# libc6:<arch> puts a second libc.so.6 where the emulator looks before the cross one. Only its
# gconv folder is kept, in the build tree, and the emulated runs are given it as GCONV_PATH: the
# cross C library stays the one that is loaded.
#
# Needs the target's architecture added to dpkg and apt's lists for it, as root, once:
#   dpkg --add-architecture arm64 && apt-get update
# (.ci/run does this). The download is made once per build tree.
set(cross_libc "libc6-${KESTROW_DEBIAN_ARCHITECTURE}-cross")
set(target_libc "libc6:${KESTROW_DEBIAN_ARCHITECTURE}")
execute_process(
    COMMAND dpkg-query -W -f=\${Version} "${cross_libc}"
    OUTPUT_VARIABLE cross_version
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0 OR cross_version STREQUAL "")
    message(FATAL_ERROR "${cross_libc} is not installed: no C library to build for ${KESTROW_DEBIAN_ARCHITECTURE} with")
endif()
# 2.36-8cross1 is the cross build of Debian's 2.36-8; glibc 2.36.
string(REGEX REPLACE "cross[0-9]+$" "" wanted_version "${cross_version}")
string(REGEX REPLACE "-[^-]*$" "" glibc_release "${wanted_version}")

set(character_sets "${PROJECT_BINARY_DIR}/cross-libc")
set(KESTROW_CROSS_GCONV_PATH "${character_sets}/gconv")
set(version_file "${character_sets}/libc6-version")
set(unpacked_version "")
if(EXISTS "${version_file}" AND EXISTS "${KESTROW_CROSS_GCONV_PATH}/gconv-modules")
    file(READ "${version_file}" unpacked_version)
endif()
string(REGEX REPLACE "-[^-]*$" "" unpacked_release "${unpacked_version}")

if(NOT unpacked_release STREQUAL glibc_release)
    # The cross package's own version if apt offers it; otherwise the newest of the same glibc
    # release (a stable update of it), whose modules fit that release's C library.
    execute_process(
        COMMAND apt-cache madison "${target_libc}"
        OUTPUT_VARIABLE offered
        RESULT_VARIABLE result
    )
    set(chosen_version "")
    string(REGEX MATCHALL "\\| *[^ |]+ *\\|" offered_versions "${offered}")
    foreach(version IN LISTS offered_versions)
        string(REGEX REPLACE "[| ]" "" version "${version}")
        string(REGEX REPLACE "-[^-]*$" "" release "${version}")
        if(version STREQUAL wanted_version)
            set(chosen_version "${version}")
            break()
        elseif(release STREQUAL glibc_release AND chosen_version STREQUAL "")
            set(chosen_version "${version}")
        endif()
    endforeach()
    if(chosen_version STREQUAL "")
        message(FATAL_ERROR
            "apt offers no ${target_libc} of glibc ${glibc_release}, the release of ${cross_libc} "
            "${cross_version}, whose character set modules the tests under the emulator need. "
            "As root: dpkg --add-architecture ${KESTROW_DEBIAN_ARCHITECTURE} && apt-get update\n"
            "apt-cache madison ${target_libc} gave:\n${offered}")
    endif()
    if(NOT chosen_version STREQUAL wanted_version)
        message(STATUS "apt offers no ${target_libc} ${wanted_version}; its character set modules come from ${chosen_version}")
    endif()

    file(REMOVE_RECURSE "${character_sets}")
    file(MAKE_DIRECTORY "${character_sets}/download")
    execute_process(
        COMMAND apt-get download "${target_libc}=${chosen_version}"
        WORKING_DIRECTORY "${character_sets}/download"
        OUTPUT_VARIABLE download_output
        ERROR_VARIABLE download_output
        RESULT_VARIABLE result
    )
    file(GLOB package "${character_sets}/download/libc6_*.deb")
    if(NOT result EQUAL 0 OR NOT package)
        message(FATAL_ERROR "apt-get download ${target_libc}=${chosen_version} failed:\n${download_output}")
    endif()
    execute_process(
        COMMAND dpkg-deb -x "${package}" "${character_sets}/download/tree"
        RESULT_VARIABLE result
    )
    set(unpacked_gconv "${character_sets}/download/tree/usr/lib/${KESTROW_CROSS_TRIPLET}/gconv")
    if(NOT result EQUAL 0 OR NOT EXISTS "${unpacked_gconv}/gconv-modules")
        message(FATAL_ERROR "${package} holds no gconv folder for ${KESTROW_CROSS_TRIPLET}")
    endif()
    # Only the modules are kept: no C library of the package lies anywhere near the build.
    file(RENAME "${unpacked_gconv}" "${KESTROW_CROSS_GCONV_PATH}")
    file(REMOVE_RECURSE "${character_sets}/download")
    file(WRITE "${version_file}" "${chosen_version}")
    message(STATUS "Character set modules of ${target_libc} ${chosen_version} in ${KESTROW_CROSS_GCONV_PATH}")
endif()

# qemu-user's -E sets the variable for the emulated program alone: the machine's own programs
# that a test runs (iconv, the shell) never see the other processor's modules.
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E "GCONV_PATH=${KESTROW_CROSS_GCONV_PATH}")
