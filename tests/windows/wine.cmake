# Runs the Windows test programs under Wine when they are built on Linux. The Wine prefix
# lives in the build folder. One Wine server is kept running for the whole test run (the
# fixture "wine"), so that a test program starts in a fraction of a second rather than in
# seconds; making the prefix on the first run takes a minute at most.
find_program(KESTROW_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(KESTROW_WINESERVER NAMES wineserver PATHS /usr/lib/wine REQUIRED)
find_program(KESTROW_ENV env REQUIRED)
set(KESTROW_WINE_ENVIRONMENT
    "WINEPREFIX=${PROJECT_BINARY_DIR}/wine"
    "WINEDEBUG=-all"
    # No offer to install Wine's .NET and HTML engines, which nothing here uses.
    "WINEDLLOVERRIDES=mscoree,mshtml="
)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KESTROW_ENV};${KESTROW_WINE_ENVIRONMENT};${KESTROW_WINE}")

add_test(NAME Wine.Start COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/wine_server.sh" start)
add_test(NAME Wine.Stop COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/wine_server.sh" stop)
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine TIMEOUT 240)
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set_tests_properties(
    Wine.Start Wine.Stop
    PROPERTIES ENVIRONMENT "${KESTROW_WINE_ENVIRONMENT};KESTROW_WINE=${KESTROW_WINE};KESTROW_WINESERVER=${KESTROW_WINESERVER}"
)
