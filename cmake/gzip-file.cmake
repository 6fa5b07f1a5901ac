# cmake -DINPUT=file -DOUTPUT=file.gz -DGZIP=gzip -P gzip-file.cmake
# gzip -9n: the best compression, and no name or time stamp, so a rebuild gives the same bytes.
execute_process(
    COMMAND "${GZIP}" -9n -c "${INPUT}"
    OUTPUT_FILE "${OUTPUT}"
    RESULT_VARIABLE result
)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "gzip could not compress ${INPUT}: ${result}")
endif()
