# cmake -DMANDOC=mandoc -DMANUAL_PAGE=man/kestrow.1 -DWINDOWS_PAGE=packaging/windows/kestrow-windows.1
#       -DASSEMBLED=kestrow-windows.1 -DOUTPUT=kestrow.html -P windows-manual.cmake
# The manual of the Windows ZIP: the Windows page, with each line "From man/kestrow.1: NAME"
# replaced by the part of the manual page between ".\" For Windows too: NAME" and
# ".\" End: NAME", so that what both systems share is written once. The page must pass
# mandoc's lint, as the manual page must, and is rendered as HTML for a browser.
file(READ "${WINDOWS_PAGE}" page)
file(READ "${MANUAL_PAGE}" manual)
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
    string(REPLACE "${reference}\n" "${part}" page "${page}")
endforeach()
file(WRITE "${ASSEMBLED}" "${page}")

execute_process(
    COMMAND "${MANDOC}" -T lint -W warning "${ASSEMBLED}"
    OUTPUT_VARIABLE lint
    ERROR_VARIABLE lint
)
if(NOT lint STREQUAL "")
    message(FATAL_ERROR "mandoc warns about the Windows manual:\n${lint}")
endif()
execute_process(
    COMMAND "${MANDOC}" -T html "${ASSEMBLED}"
    OUTPUT_FILE "${OUTPUT}"
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "mandoc could not render ${ASSEMBLED} as HTML: ${result}")
endif()
