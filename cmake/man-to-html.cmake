# cmake -DMANDOC=mandoc -DINPUT=page.1 -DOUTPUT=page.html -P man-to-html.cmake
execute_process(
    COMMAND "${MANDOC}" -T html "${INPUT}"
    OUTPUT_FILE "${OUTPUT}"
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "mandoc could not render ${INPUT} as HTML: ${result}")
endif()
