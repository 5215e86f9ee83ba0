# Fails naming every test of a build tree whose limit breaks the rule of every test's limit
# (docs/testing.md): ctest ends it at its TIMEOUT, its environment passes that same limit in
# KOV_TEST_TIMEOUT to its waits (TestBound.h), and the limit is the rule's 60 s unless the test
# named its own (NAMED: "<test>=<seconds>,..."). Reads the tests as ctest itself runs them:
# cmake -DCTEST=<ctest> -DBUILD=<build dir> -DNAMED=<limits> -P TestLimits.cmake

# The rule's default, held here rather than read from the build: a build whose KOV_TEST_LIMIT
# strays from it fails on every test that keeps the default.
set(DEFAULT 60)
execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${BUILD}
                OUTPUT_VARIABLE json ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${BUILD}: ${error}")
endif()

string(REPLACE "," ";" named "${NAMED}")
foreach(entry IN LISTS named)
    if(NOT entry MATCHES "^(.+)=([0-9]+)$")
        message(FATAL_ERROR "Not a named limit: ${entry}")
    endif()
    set("named_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
endforeach()

string(JSON count LENGTH "${json}" tests)
if(count EQUAL 0)
    message(FATAL_ERROR "ctest lists no test in ${BUILD}")
endif()
set(faults "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    # One test's text at a time: each query parses the whole text it is given.
    string(JSON test GET "${json}" tests ${i})
    string(JSON name GET "${test}" name)
    set(expected ${DEFAULT})
    if(DEFINED "named_${name}")
        set(expected ${named_${name}})
    endif()
    set(timeout "none")
    set(passed "none")
    string(JSON properties ERROR_VARIABLE no_properties GET "${test}" properties)
    if(NOT no_properties)
        string(JSON properties_count LENGTH "${properties}")
        math(EXPR properties_last "${properties_count} - 1")
        foreach(p RANGE ${properties_last})
            string(JSON property GET "${properties}" ${p} name)
            if(property STREQUAL "TIMEOUT")
                string(JSON timeout GET "${properties}" ${p} value)
                # ctest writes its seconds as a real number.
                string(REGEX REPLACE "\\.0*$" "" timeout "${timeout}")
            elseif(property STREQUAL "ENVIRONMENT")
                string(JSON variables_count LENGTH "${properties}" ${p} value)
                math(EXPR variables_last "${variables_count} - 1")
                foreach(v RANGE ${variables_last})
                    string(JSON variable GET "${properties}" ${p} value ${v})
                    # The last setting of a variable is the one the test gets.
                    if(variable MATCHES "^KOV_TEST_TIMEOUT=(.*)$")
                        set(passed "${CMAKE_MATCH_1}")
                    endif()
                endforeach()
            endif()
        endforeach()
    endif()
    if(NOT timeout STREQUAL expected OR NOT passed STREQUAL expected)
        list(APPEND faults "${name}: TIMEOUT ${timeout}, KOV_TEST_TIMEOUT ${passed}, limit ${expected}")
    endif()
endforeach()
if(faults)
    string(REPLACE ";" "\n" faults "${faults}")
    message(FATAL_ERROR "Tests whose limit breaks the rule (kov_set_test_limit):\n${faults}")
endif()
message(STATUS "${count} tests, each with its limit")
