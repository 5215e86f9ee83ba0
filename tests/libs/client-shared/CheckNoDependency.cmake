# cmake -DLIBRARY=<file> -DFORBIDDEN=<library file name> -P CheckNoDependency.cmake
# Fails when ldd shows that the library loads the forbidden one.
execute_process(COMMAND ldd ${LIBRARY} OUTPUT_VARIABLE loaded RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${LIBRARY}")
endif()
string(FIND "${loaded}" "${FORBIDDEN}" found)
if(NOT found EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} loads ${FORBIDDEN}:\n${loaded}")
endif()
message(STATUS "${LIBRARY} does not load ${FORBIDDEN}")
