cmake_minimum_required(VERSION 3.16)
# cmake -DLIBRARY=<path of libWoolLink.so> -P CheckInterface.cmake
# The library exports the facade and the eleven reply classes and nothing of its call object
# or of the shared classes its service does not use, and needs no library of the system.

execute_process(COMMAND nm -DC --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

foreach(class WoolLink RespUserServiceVerify RespPackTran RespPackMerge RespSubmitFhymFile
              RespGetFhymTask RespGetFhymHt RespDlFhymResultFile RespGetUserBlance
              RespGetCostInfo RespGetChargeInfo RespGetSysParam)
    if(NOT symbols MATCHES "wool::${class}::${class}\\(")
        message(SEND_ERROR "not exported: wool::${class}")
    endif()
endforeach()
foreach(hidden "wool::WOOL[^A-Za-z]" "RespChangePass" "RsRows" "ParamsText" "SoapCall" "ReplyText")
    if(symbols MATCHES "${hidden}")
        message(SEND_ERROR "exported: ${hidden}")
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
