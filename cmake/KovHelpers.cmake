# Helpers that every CMakeLists of the project uses, so all libraries and tests are built alike.

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

# kov_add_library(<name> [STATIC] [OBJECTS] [INCLUDE_ROOT <dir>] [DEFINE <macro>]
#                 SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library with hidden symbols; <NAME>_LIBRARY is defined while building it so
# its export macro exports. Its parent folder is public for includes (<database/KOVDataBase.h>).
# STATIC: a position-independent static library of hidden classes, compiled into the
#   shared libraries that link it (modules/shared/<family>).
# OBJECTS: the sources are compiled once into the object library <name>_objects, which the
#   shared library is linked from. A test of the library's hidden classes links
#   <name>_objects (it brings the shared library's dependencies) instead of <name>, so it runs
#   the very code the product runs, with one copy of every process-wide state.
# PARTS: the shared library is assembled from object libraries of its sub-folders
#   (kov_add_library_part), each linking only what its own classes need; <name>_objects then
#   brings all their objects to a test.
function(kov_add_library name)
    cmake_parse_arguments(ARG "STATIC;OBJECTS" "INCLUDE_ROOT;DEFINE"
                          "SOURCES;PARTS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_INCLUDE_ROOT)
        get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    endif()
    if(NOT ARG_DEFINE)
        string(TOUPPER "${name}_LIBRARY" ARG_DEFINE)
    endif()

    if(ARG_PARTS)
        set(compiled ${name}_objects)
        add_library(${compiled} INTERFACE)
        foreach(part IN LISTS ARG_PARTS)
            target_sources(${compiled} INTERFACE $<TARGET_OBJECTS:${part}>)
        endforeach()
        target_link_libraries(${compiled} INTERFACE ${ARG_PARTS} ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
        add_library(${name} SHARED)
        target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${compiled} ${ARG_PRIVATE_LIBS})
        return()
    endif()

    if(ARG_OBJECTS)
        set(compiled ${name}_objects)
        add_library(${compiled} OBJECT ${ARG_SOURCES})
        add_library(${name} SHARED)
        target_link_libraries(${name} PRIVATE ${compiled})
        # A test linking the objects needs everything the shared library links.
        target_link_libraries(${compiled} PUBLIC ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
        set_target_properties(${compiled} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    elseif(ARG_STATIC)
        set(compiled ${name})
        add_library(${name} STATIC ${ARG_SOURCES})
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
        set(compiled ${name})
        add_library(${name} SHARED ${ARG_SOURCES})
    endif()
    foreach(target IN LISTS compiled name)
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden
            VISIBILITY_INLINES_HIDDEN ON)
        target_include_directories(${target} PUBLIC ${ARG_INCLUDE_ROOT})
    endforeach()
    target_compile_definitions(${compiled} PRIVATE ${ARG_DEFINE})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# kov_add_library_part(<name> <library> SOURCES ... [LIBS ...])
# One part of a library built with PARTS, from a sub-folder of the library's folder: an object
# library of hidden classes compiled as the library's own (its export macro exports), whose
# headers are included through the library's folder (<core/engine/NumberReg.h>). LIBS: what
# the part's classes use, other parts of the library included.
function(kov_add_library_part name library)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    get_filename_component(library_folder ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(include_root ${library_folder} DIRECTORY)
    string(TOUPPER "${library}_LIBRARY" define)
    add_library(${name} OBJECT ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name} PUBLIC ${include_root})
    target_compile_definitions(${name} PRIVATE ${define})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# kov_add_module(<name> [OBJECTS] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A feature library under modules/<folder>: shared, hidden, Widgets linked, .ui forms in
# SOURCES compiled by AUTOUIC and .qrc files by AUTORCC. Includes go through the modules
# folder (<scheme/FormHelpMe.h>). OBJECTS as for kov_add_library: tests of the module's
# hidden classes link <name>_objects.
function(kov_add_module name)
    cmake_parse_arguments(ARG "OBJECTS" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    set(objects "")
    if(ARG_OBJECTS)
        set(objects OBJECTS)
    endif()
    kov_add_library(${name} ${objects} SOURCES ${ARG_SOURCES}
        PUBLIC_LIBS Qt5::Widgets ${ARG_PUBLIC_LIBS}
        PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES AUTOUIC ON AUTORCC ON)
    if(ARG_OBJECTS)
        set_target_properties(${name}_objects PROPERTIES AUTOUIC ON AUTORCC ON)
    endif()
endfunction()

# kov_add_module_family(<family> SOURCES ... [LIBS ...])
# modules/shared/<family>: a static library kovshared_<family> of hidden classes that the
# modules compiling that family in link (<shared/common/...>).
function(kov_add_module_family family)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    get_filename_component(shared ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(root ${shared} DIRECTORY)
    kov_add_library(kovshared_${family} STATIC INCLUDE_ROOT ${root}
        SOURCES ${ARG_SOURCES} PUBLIC_LIBS Qt5::Widgets ${ARG_LIBS})
    set_target_properties(kovshared_${family} PROPERTIES AUTOUIC ON AUTORCC ON)
endfunction()

# Where the widget tests leave their pictures and fit rows (Screenshot.h) when the run names no
# KOV_SCREENSHOT_DIR; the ctest support_FitReport fails on a row that is not accepted.
set(KOV_FIT_DIR ${CMAKE_BINARY_DIR}/tests/screenshots)

# kov_add_test(<ctest name> SOURCES ... [LIBS ...] [GUI] [DATABASE] [TIMEOUT <seconds>])
# One test executable per unit, run on the offscreen platform. Its sources live under tests/:
# a test links the library it checks (or the library's <name>_objects), never a copy of a
# library source.
# GUI: a widget test; kovtestsupport's GUI main (QApplication, Chinese-capable font) and
#   the resource file halvane.rcc, registered by TestResources. Its pictures and fit rows go
#   to KOV_FIT_DIR, and the fit report's check runs after it (fixture kov_fit).
# DATABASE: the test opens private copies of the delivered databases (DbTestFixture); it gets
#   their password and the template user database, and runs after they are generated.
# LABELS: ctest labels. A test labelled hostile or lifetime runs with lowered bounds of the
#   service calls (SoapLimits: 1 MB replies; calls 2 s, 1 s at close) so that it stays fast.
#   A hostile test alone, whose trickled rows each wait for the deadline, gets 1 s and 0.5 s,
#   and 2 s for each download (DownloadLimits: the configuration documents, HttpDownload);
#   a lifetime test keeps 2 s for the calls a sign-off leaves to their deadline (the calls a
#   close aborts get a deadline past the test's bound from LifetimeProbe).
# TIMEOUT: three times the test's time while one busy loop per core runs (ctest's own time),
#   rounded up to ten seconds, where that passes the default limit (KOV_TEST_LIMIT in the top
#   CMakeLists.txt). The test's waits end before it (TestBound.h).
# ctest runs it as kov_add_test_run does.
function(kov_add_test name)
    cmake_parse_arguments(ARG "GUI;DATABASE" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(path ${source} ABSOLUTE)
        string(FIND "${path}" "${CMAKE_SOURCE_DIR}/tests/" at)
        if(NOT at EQUAL 0)
            message(FATAL_ERROR "Test ${name} compiles ${source}: link its library instead.")
        endif()
    endforeach()
    set(target tst_${name})
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${KOV_BIN_DIR}")
    target_link_libraries(${target} PRIVATE Qt5::Test kovtestsupport ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE
        KOV_BIN_DIR="${KOV_BIN_DIR}"
        KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE Qt5::Widgets)
        add_dependencies(${target} kov_resources)
    endif()
    if(ARG_DATABASE)
        target_link_libraries(${target} PRIVATE kovtestdatabase)
        target_compile_definitions(${target} PRIVATE
            KOV_DB_PASSWORD="${KOV_DB_PASSWORD}"
            KOV_DELIVERED_DB_DIR="${KOV_DELIVERED_DB_DIR}"
            KOV_TEMPLATE_USER_DB="${KOV_USER_DB_TEMPLATE}")
        add_dependencies(${target} kov_databases)
    endif()
    set(run_args "")
    if(ARG_TIMEOUT)
        list(APPEND run_args TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_LABELS)
        list(APPEND run_args LABELS ${ARG_LABELS})
    endif()
    set(environment "")
    if("lifetime" IN_LIST ARG_LABELS)
        list(APPEND environment KOV_SOAP_REPLY_CAP=1048576 KOV_SOAP_DEADLINE_MS=2000
             KOV_SOAP_SHORT_DEADLINE_MS=1000)
    elseif("hostile" IN_LIST ARG_LABELS)
        list(APPEND environment KOV_SOAP_REPLY_CAP=1048576 KOV_SOAP_DEADLINE_MS=1000
             KOV_SOAP_SHORT_DEADLINE_MS=500 KOV_DOCUMENT_DEADLINE_MS=2000
             KOV_DOWNLOAD_DEADLINE_MS=2000)
    endif()
    if(ARG_GUI)
        list(APPEND environment KOV_FIT_DIR=${KOV_FIT_DIR})
    endif()
    if(environment)
        list(APPEND run_args ENVIRONMENT ${environment})
    endif()
    if(ARG_ARGS)
        list(APPEND run_args ARGS ${ARG_ARGS})
    endif()
    kov_add_test_run(${name} ${target} ${run_args})
    if(ARG_GUI)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED kov_fit)
    endif()
endfunction()

# kov_add_test_run(<ctest name> <test program target> [TIMEOUT <seconds>] [LABELS ...]
#                  [ENVIRONMENT ...] [ARGS ...])
# A ctest run of a test program in a folder of its own, build/tests/run/<ctest name>, made
# afresh by tests/support/RunInOwnFolder.sh: its program folder bin/ (the client's data
# folder is then run/<ctest name>/Data), its temporary folder tmp/ (TMPDIR) and its working
# directory. Runs at the same time share no file, and nothing lands in the build's program
# or data folder. ENVIRONMENT adds to the offscreen platform and TMPDIR; ARGS are the test
# program's arguments (e.g. one test function).
function(kov_add_test_run name target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENVIRONMENT;ARGS" ${ARGN})
    add_test(NAME ${name}
             COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/RunInOwnFolder.sh
                     ${CMAKE_BINARY_DIR}/tests/run/${name} $<TARGET_FILE:${target}> ${ARG_ARGS})
    # The test's program, for the check of the notes (checks_Docs), which finds a row a page
    # names in the program's sources.
    set_property(GLOBAL APPEND PROPERTY KOV_TEST_PROGRAMS ${name}=${target})
    set(environment QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    kov_set_test_limit(${name} ${ARG_TIMEOUT})
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# kov_set_test_limit(<ctest name> [<seconds>])
# The limit of a test of the current folder, KOV_TEST_LIMIT unless it names its own: ctest ends
# the test there (TIMEOUT), and passes it in KOV_TEST_TIMEOUT, as the test's waits end before it
# (TestBound.h). Every test of the build gets its limit so, after its ENVIRONMENT is set, whatever
# ctest's default; checks_TestLimits fails on a test without. A limit of the test's own is also
# its cost: ctest starts the long tests first when it has no record of earlier runs (a fresh
# build, as in CI).
function(kov_set_test_limit name)
    set(limit ${KOV_TEST_LIMIT})
    if(ARGC GREATER 1)
        set(limit ${ARGV1})
        set_tests_properties(${name} PROPERTIES COST ${limit})
        set_property(GLOBAL APPEND PROPERTY KOV_NAMED_TEST_LIMITS ${name}=${limit})
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT KOV_TEST_TIMEOUT=${limit})
endfunction()
