# Whether a 32-bit ARM program runs on the Raspberry Pi 1 and Zero: its ELF attributes name no
# instruction set beyond the ARM1176JZF-S (ARMv6KZ, Thumb-1, VFPv2, no NEON), and it needs no
# program loader, since the armel C library it is built with is on no armhf board.
#   cmake -DREADELF=arm-linux-gnueabi-readelf -DPROGRAM=path/to/kestrow -P pi1-instructions-check.cmake
# Run as a test of the armhf build and by .ci/run on the program in the armhf package.
foreach(variable IN ITEMS READELF PROGRAM)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

execute_process(
    COMMAND "${READELF}" --arch-specific --program-headers "${PROGRAM}"
    OUTPUT_VARIABLE described
    ERROR_VARIABLE complaints
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0 OR NOT described MATCHES "Attribute Section: aeabi")
    message(FATAL_ERROR "${READELF} found no ARM attributes in ${PROGRAM}: ${result}\n${complaints}")
endif()

# The value of one attribute or program header line, empty where the program has none.
function(attribute name into)
    set(value "")
    if(described MATCHES "${name}: ([^\n]*)")
        set(value "${CMAKE_MATCH_1}")
    endif()
    set(${into} "${value}" PARENT_SCOPE)
endfunction()
attribute(Tag_CPU_arch architecture)
attribute(Tag_THUMB_ISA_use thumb)
attribute(Tag_FP_arch floating_point)
attribute(Tag_Advanced_SIMD_arch neon)
attribute("Requesting program interpreter" loader) # "[Requesting program interpreter: PATH]"
string(REGEX REPLACE "]$" "" loader "${loader}")

set(faults "")
# The architectures up to the ARM1176's own; v6T2 (Thumb-2), v7 and later are beyond it.
if(NOT architecture MATCHES "^(v4|v4T|v5T|v5TE|v5TEJ|v6|v6K|v6KZ)$")
    string(APPEND faults "  Tag_CPU_arch: ${architecture}, where the ARM1176 runs up to ARMv6KZ\n")
endif()
if(NOT thumb MATCHES "^(|No|Thumb-1|Yes)$")
    string(APPEND faults "  Tag_THUMB_ISA_use: ${thumb}, where the ARM1176 runs Thumb-1 alone\n")
endif()
if(NOT floating_point MATCHES "^(|VFPv1|VFPv2)$")
    string(APPEND faults "  Tag_FP_arch: ${floating_point}, where the ARM1176 has VFPv2\n")
endif()
if(NOT neon STREQUAL "")
    string(APPEND faults "  Tag_Advanced_SIMD_arch: ${neon}, where the ARM1176 has no NEON\n")
endif()
if(NOT loader STREQUAL "")
    string(APPEND faults "  it asks for the loader ${loader}, where it must be linked statically\n")
endif()

if(NOT faults STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} does not run on a Raspberry Pi 1 or Zero:\n${faults}")
endif()
message(STATUS "${PROGRAM} runs on a Raspberry Pi 1 and Zero (ARMv6KZ, VFPv2) and later")
