# Compiler and linker flags of a KOV_FUZZ build: everything instrumented for libFuzzer's
# coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer, whose first report
# ends the run. The executables carry the sanitizer runtime; the shared libraries take its
# symbols from them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOV_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()

set(kov_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${kov_sanitizers} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
add_link_options(${kov_sanitizers})
add_compile_definitions(KOV_SANITIZED)

execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer-x86_64.a
    OUTPUT_VARIABLE kov_libfuzzer
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${kov_libfuzzer})
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no libFuzzer: run tools/install-deps.sh")
endif()
