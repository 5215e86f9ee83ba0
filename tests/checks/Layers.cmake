# Fails when a layer reaches one above or beside it where docs/architecture.md does not say so:
# cmake -DROOT=<source dir> -P Layers.cmake
#   - platform/ wraps outside code only: no source includes a header of libs/, and no
#     CMakeLists.txt there names a target that libs/ builds;
#   - a module links another module only as a line "`<module>` → `<module>`" of the
#     architecture page lists it (families under modules/shared are no modules).

cmake_policy(SET CMP0057 NEW)

function(targets_of folder command out)
    file(GLOB_RECURSE lists ${folder}/CMakeLists.txt)
    set(names "")
    foreach(list IN LISTS lists)
        file(STRINGS ${list} lines REGEX "${command}\\([A-Za-z_][A-Za-z0-9_-]*")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "${command}\\(([A-Za-z_][A-Za-z0-9_-]*)" match "${line}")
            list(APPEND names ${CMAKE_MATCH_1})
        endforeach()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The words of a CMakeLists.txt, comments left out.
function(words_of list out)
    file(STRINGS ${list} lines)
    set(words "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*$" "" line "${line}")
        string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_-]*" found "${line}")
        list(APPEND words ${found})
    endforeach()
    set(${out} ${words} PARENT_SCOPE)
endfunction()

set(offences "")

# platform/ → libs/
file(GLOB lib_folders RELATIVE ${ROOT}/libs ${ROOT}/libs/*)
file(GLOB_RECURSE platform_sources ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
foreach(source IN LISTS platform_sources)
    foreach(folder IN LISTS lib_folders)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(libs/)?${folder}/")
        if(includes)
            list(APPEND offences "${source} includes a header of libs/${folder}: ${includes}")
        endif()
    endforeach()
endforeach()
targets_of(${ROOT}/libs "kov_add_library" lib_targets)
targets_of(${ROOT}/libs "add_library" plain_lib_targets)
list(APPEND lib_targets ${plain_lib_targets} soapcall_replies)
file(GLOB_RECURSE platform_lists ${ROOT}/platform/CMakeLists.txt)
foreach(list IN LISTS platform_lists)
    words_of(${list} words)
    foreach(target IN LISTS lib_targets)
        if(target IN_LIST words)
            list(APPEND offences "${list} links ${target} of libs/")
        endif()
    endforeach()
endforeach()

# module → module
file(READ ${ROOT}/docs/architecture.md architecture)
file(GLOB module_lists ${ROOT}/modules/*/CMakeLists.txt)
targets_of(${ROOT}/modules "kov_add_module" modules)
foreach(list IN LISTS module_lists)
    file(STRINGS ${list} own REGEX "kov_add_module\\(")
    string(REGEX MATCH "kov_add_module\\(([A-Za-z_][A-Za-z0-9_-]*)" match "${own}")
    set(module ${CMAKE_MATCH_1})
    words_of(${list} words)
    foreach(other IN LISTS modules)
        if(other STREQUAL module OR NOT other IN_LIST words)
            continue()
        endif()
        string(FIND "${architecture}" "`${module}` → `${other}`" listed)
        if(listed EQUAL -1)
            list(APPEND offences "${module} links ${other}, which docs/architecture.md does not list")
        endif()
    endforeach()
endforeach()

if(offences)
    string(REPLACE ";" "\n" offences "${offences}")
    message(FATAL_ERROR "Layers crossed:\n${offences}")
endif()
