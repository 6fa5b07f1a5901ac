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
# The DOS calls themselves, apart, so that the test build can put its own in their place.
target_sources(kestrow PRIVATE source/dos/dos_calls.cpp)
target_link_libraries(kestrow PRIVATE kestrow_dos_startup)
target_link_options(kestrow PRIVATE "-Wl,-T,${linker_script}" "-Wl,-Map,${PROJECT_BINARY_DIR}/KESTROW.map")
set_target_properties(kestrow PROPERTIES LINK_DEPENDS "${linker_script}" SUFFIX ".elf")
add_custom_command(
    TARGET kestrow POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:kestrow>" "${PROJECT_BINARY_DIR}/KESTROW.COM"
    VERBATIM
)

# KESTFLT.COM, the program again for the tests, with every DOS call through
# tests/dos/fault_dos_calls.cpp, which fails the calls a test names in FAULTS.TXT.
if(KESTROW_DOS_TEST_BUILD)
    add_executable(kestrow_with_faults source/main.cpp tests/dos/fault_dos_calls.cpp)
    target_link_libraries(kestrow_with_faults PRIVATE kestrow_lib kestrow_dos_startup)
    target_link_options(kestrow_with_faults PRIVATE "-Wl,-T,${linker_script}")
    set_target_properties(kestrow_with_faults PROPERTIES LINK_DEPENDS "${linker_script}" SUFFIX ".elf")
    add_custom_command(
        TARGET kestrow_with_faults POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:kestrow_with_faults>" "${PROJECT_BINARY_DIR}/KESTFLT.COM"
        VERBATIM
    )

    # SCRDUMP.COM, a tool of the tests: writes the text screen and the cursor's place to
    # SCREEN.TXT (tests/dos/screen_dump.cpp).
    add_executable(kestrow_screen_dump tests/dos/screen_dump.cpp)
    target_link_libraries(kestrow_screen_dump PRIVATE kestrow_lib kestrow_dos_startup)
    target_link_options(kestrow_screen_dump PRIVATE "-Wl,-T,${linker_script}")
    set_target_properties(kestrow_screen_dump PROPERTIES LINK_DEPENDS "${linker_script}" SUFFIX ".elf")
    add_custom_command(
        TARGET kestrow_screen_dump POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" -O binary "$<TARGET_FILE:kestrow_screen_dump>" "${PROJECT_BINARY_DIR}/SCRDUMP.COM"
        VERBATIM
    )
endif()
