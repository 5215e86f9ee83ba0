# Helpers that every CMakeLists of the project uses, so all libraries and tests are built alike.

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

# kov_add_library(<name> [STATIC] [INCLUDE_ROOT <dir>] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library with hidden symbols; <NAME>_LIBRARY is defined while building it so
# its export macro exports. Its parent folder is public for includes (<database/KOVDataBase.h>).
# STATIC builds a position-independent static library of hidden symbols instead: code that
# several shared libraries compile in, each keeping its own copy and exporting none of it.
function(kov_add_library name)
    cmake_parse_arguments(ARG "STATIC" "INCLUDE_ROOT;DEFINE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(ARG_STATIC)
        add_library(${name} STATIC ${ARG_SOURCES})
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
        add_library(${name} SHARED ${ARG_SOURCES})
    endif()
    if(NOT ARG_INCLUDE_ROOT)
        get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    endif()
    if(NOT ARG_DEFINE)
        string(TOUPPER "${name}_LIBRARY" ARG_DEFINE)
    endif()
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINE})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# kov_add_test(<ctest name> SOURCES ... [LIBS ...] [GUI])
# One test executable per unit; GUI tests run on the offscreen platform.
function(kov_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    set(target tst_${name})
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${KOV_BIN_DIR}")
    target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE
        KOV_BIN_DIR="${KOV_BIN_DIR}"
        KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
