# cmake -DSOURCE=file -DTARGET=file.gz -P gzip.cmake: compresses as gzip -9n does.
find_program(GZIP gzip REQUIRED)
# Not every generator makes the folders of a command's outputs.
get_filename_component(folder ${TARGET} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${GZIP} -9n -c ${SOURCE} OUTPUT_FILE ${TARGET} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${TARGET})
    message(FATAL_ERROR "gzip ${SOURCE} failed: ${result}")
endif()
