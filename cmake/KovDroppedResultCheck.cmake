# The build fails where a dropped result of a write is not an error: before any target compiles,
# tests/checks/DroppedResults.py compiles a call that drops a [[nodiscard]] result with each set of
# flags the build gives a source (compile_commands.json), which must refuse it. It runs again when
# the compile commands change.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(kov_dropped_results_checked ${CMAKE_BINARY_DIR}/dropped-results.checked)
add_custom_command(OUTPUT ${kov_dropped_results_checked}
    COMMAND ${KOV_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/checks/DroppedResults.py
            ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_CXX_COMPILER} ${kov_dropped_results_checked}
    DEPENDS ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR}/tests/checks/DroppedResults.py
    COMMENT "Checking that a dropped result of a write is an error in every target"
    VERBATIM)
add_custom_target(kov_dropped_results ALL DEPENDS ${kov_dropped_results_checked})

# Every target that compiles waits for the check, whichever targets a build names.
function(kov_wait_for_dropped_results dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            add_dependencies(${target} kov_dropped_results)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        kov_wait_for_dropped_results(${subdir})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kov_wait_for_dropped_results ${CMAKE_SOURCE_DIR})
