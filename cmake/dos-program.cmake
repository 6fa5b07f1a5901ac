# KESTROW.COM, the program for DOS (toolchain cmake/i386-dos.cmake): the core with the DOS side,
# linked into one segment by source/dos/kestrow.ld and copied out as a flat binary.
enable_language(ASM)
target_sources(
    kestrow_lib
    PRIVATE
        source/dos/clock.cpp
        source/dos/console_key.cpp
        source/dos/error_text.cpp
        source/dos/heap.cpp
        source/dos/log_file.cpp
        source/dos/run_state.cpp
        source/dos/runtime.cpp
        source/dos/standard_output.cpp
)
set(linker_script "${PROJECT_SOURCE_DIR}/source/dos/kestrow.ld")
add_library(kestrow_dos_startup OBJECT source/dos/startup.S)

# A program of this build as DOS loads it: the startup, the core and the DOS side linked into
# one segment, its map beside it, and the segment copied out as the .COM named.
function(kestrow_dos_program target com_name)
    target_link_libraries(${target} PRIVATE kestrow_lib kestrow_dos_startup)
    target_link_options(${target} PRIVATE "-Wl,-T,${linker_script}" "-Wl,-Map,${PROJECT_BINARY_DIR}/${com_name}.map")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${linker_script}" SUFFIX ".elf")
    add_custom_command(
        TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:${target}>" "${PROJECT_BINARY_DIR}/${com_name}.COM"
        VERBATIM
    )
endfunction()

# The DOS calls themselves, apart, so that the test build can put its own in their place.
target_sources(kestrow PRIVATE source/dos/dos_calls.cpp)
kestrow_dos_program(kestrow KESTROW)

if(KESTROW_DOS_TEST_BUILD)
    # KESTFLT.COM, the program again for the tests, with every DOS call through
    # tests/dos/fault_dos_calls.cpp, which fails the calls a test names in FAULTS.TXT.
    add_executable(kestrow_with_faults source/main.cpp tests/dos/fault_dos_calls.cpp)
    kestrow_dos_program(kestrow_with_faults KESTFLT)
    # SCRDUMP.COM, a tool of the tests: writes the text screen and the cursor's place to
    # SCREEN.TXT (tests/dos/screen_dump.cpp).
    add_executable(kestrow_screen_dump tests/dos/screen_dump.cpp)
    kestrow_dos_program(kestrow_screen_dump SCRDUMP)
endif()
