cmake_minimum_required(VERSION 3.16)
# cmake -DLIBRARY=<path of libWoolLink.so> -P CheckExports.cmake
# Every exported symbol belongs to a class of namespace wool (the call object stays hidden),
# every exported class is there, and the library needs no library of the system. The only
# others allowed are libstdc++'s own merged objects (weak or unique symbols in std::, which
# libstdc++ declares visible), such as the type information of std::shared_ptr's internals.

execute_process(COMMAND nm -DC --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(linker_symbols _init _fini __bss_start _edata _end)
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "^[0-9a-fA-F]* *([A-Za-z]) .*" "\\1" type "${line}")
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    if(name IN_LIST linker_symbols)
        continue()
    endif()
    if(type MATCHES "^[VWu]$" AND name MATCHES "^(typeinfo (name )?for )?std::")
        continue()
    endif()
    if(NOT name MATCHES "wool::" OR name MATCHES "wool::WOOL[^a-zA-Z]")
        message(SEND_ERROR "exported: ${name}")
    endif()
endforeach()

foreach(class WoolLink RespUserServiceVerify RespPackTran RespPackMerge RespSubmitFhymFile
              RespGetFhymTask RespGetFhymHt RespDlFhymResultFile RespGetUserBlance
              RespGetCostInfo RespGetChargeInfo RespGetSysParam)
    if(NOT symbols MATCHES "wool::${class}::${class}\\(")
        message(SEND_ERROR "not exported: wool::${class}")
    endif()
endforeach()

execute_process(COMMAND readelf -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(entry IN LISTS needed)
    if(NOT entry MATCHES "\\[(libQt5|libstdc\\+\\+|libm\\.|libgcc_s|libc\\.|ld-linux)")
        message(SEND_ERROR "needs ${entry}")
    endif()
endforeach()
