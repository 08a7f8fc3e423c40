# cmake -DSOURCE=file -DTARGET=file.gz -P gzip.cmake: compresses as gzip -9n does.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9n -c ${SOURCE} OUTPUT_FILE ${TARGET} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${TARGET})
    message(FATAL_ERROR "gzip ${SOURCE} failed: ${result}")
endif()
