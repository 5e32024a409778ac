# Runs clang-format over every C++ source of the project and fails on any difference.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h
    ${SOURCE_DIR}/util/*.cpp ${SOURCE_DIR}/util/*.h
    ${SOURCE_DIR}/tally/*.cpp ${SOURCE_DIR}/tally/*.h
    ${SOURCE_DIR}/geo/*.cpp ${SOURCE_DIR}/geo/*.h
    ${SOURCE_DIR}/io/*.cpp ${SOURCE_DIR}/io/*.h
    ${SOURCE_DIR}/session/*.cpp ${SOURCE_DIR}/session/*.h
    ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h
    ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
    ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-format would change the files above; run 'make format'")
endif()
