# cmake -DMANDOC=mandoc -DMANUAL_PAGE=man/kestrow.1 -DWINDOWS_PAGE=packaging/windows/kestrow-windows.1
#       -DASSEMBLED=kestrow-windows.1 -DOUTPUT=kestrow.html -DZIP_FOLDER=kestrow-0.60-win32
#       -DWINDOWS_BITS=32 -DMANUAL_PAGE_FOLDER=kestrow-0.60-win64 -P windows-manual.cmake
# The manual of a Windows or the DOS ZIP: the Windows or DOS page, with each line "From man/kestrow.1: NAME"
# replaced by the part of the manual page between ".\" For Windows too: NAME" and
# ".\" End: NAME", so that what both systems share is written once. The ZIP's folder stands
# for @KESTROW_ZIP_FOLDER@ and its Windows (32 or 64) for @KESTROW_WINDOWS_BITS@, and in the
# parts taken in for the folder they name, MANUAL_PAGE_FOLDER (the 64-bit ZIP's). The page
# must pass mandoc's lint, as the manual page must, and is rendered as HTML for a browser, or,
# where OUTPUT ends in .TXT (DOS has no browser), as plain text with CR LF line ends.
file(READ "${WINDOWS_PAGE}" page)
file(READ "${MANUAL_PAGE}" manual)
# As roff writes them: a hyphen of a name is "\-".
string(REPLACE "-" "\\-" zip_folder "${ZIP_FOLDER}")
string(REPLACE "-" "\\-" manual_page_folder "${MANUAL_PAGE_FOLDER}")
string(REPLACE "@KESTROW_ZIP_FOLDER@" "${zip_folder}" page "${page}")
string(REPLACE "@KESTROW_WINDOWS_BITS@" "${WINDOWS_BITS}" page "${page}")
string(REGEX MATCHALL "\\.\\\\\" From man/kestrow\\.1: [^\n]+" references "${page}")
foreach(reference IN LISTS references)
    string(REGEX REPLACE "^.*: " "" name "${reference}")
    set(begin ".\\\" For Windows too: ${name}\n")
    set(end ".\\\" End: ${name}\n")
    string(FIND "${manual}" "${begin}" begin_at)
    string(FIND "${manual}" "${end}" end_at)
    if(begin_at EQUAL -1 OR end_at EQUAL -1 OR end_at LESS begin_at)
        message(FATAL_ERROR "${MANUAL_PAGE} has no part marked \"For Windows too: ${name}\" ... \"End: ${name}\"")
    endif()
    string(LENGTH "${begin}" begin_length)
    math(EXPR part_at "${begin_at} + ${begin_length}")
    math(EXPR part_length "${end_at} - ${part_at}")
    string(SUBSTRING "${manual}" ${part_at} ${part_length} part)
    string(REPLACE "${manual_page_folder}" "${zip_folder}" part "${part}")
    string(REPLACE "${reference}\n" "${part}" page "${page}")
endforeach()
if(page MATCHES "@KESTROW_[A-Z_]*@")
    message(FATAL_ERROR "${WINDOWS_PAGE} names ${CMAKE_MATCH_0}, which is given no value")
endif()
file(WRITE "${ASSEMBLED}" "${page}")

execute_process(
    COMMAND "${MANDOC}" -T lint -W warning "${ASSEMBLED}"
    OUTPUT_VARIABLE lint
    ERROR_VARIABLE lint
)
if(NOT lint STREQUAL "")
    message(FATAL_ERROR "mandoc warns about the Windows manual:\n${lint}")
endif()
if(OUTPUT MATCHES "\\.TXT$")
    # mandoc's ASCII output marks bold and underlined letters by a backspace and the letter
    # again, which an editor shows as control characters: taken out.
    execute_process(
        COMMAND "${MANDOC}" -T ascii -O width=78 "${ASSEMBLED}"
        OUTPUT_VARIABLE text
        RESULT_VARIABLE result
    )
    string(ASCII 8 backspace)
    string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${OUTPUT}" "${text}")
else()
    execute_process(
        COMMAND "${MANDOC}" -T html "${ASSEMBLED}"
        OUTPUT_FILE "${OUTPUT}"
        RESULT_VARIABLE result
    )
endif()
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "mandoc could not render ${ASSEMBLED} as HTML: ${result}")
endif()
