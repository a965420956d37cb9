# The load fuzzer (clang only) is one more target of the tests' build. The
# bank core and its JUCE modules carry libFuzzer's coverage instrumentation,
# which the fuzzer steers by; every other program that links them gets empty
# hooks from the sanitizer runtime. They are optimised a little, so that the
# fuzzer gets through its inputs at a useful speed: the sanitizers check
# optimised code all the same.
if(TOLVA_BUILD_FUZZER)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzer needs clang: configure with CMAKE_CXX_COMPILER=clang++")
    endif()

    foreach(library IN ITEMS tolva_juce_audio tolva_bank)
        target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link -O1)
    endforeach()

    add_executable(tolva_load_fuzzer tests/fuzz/LoadFuzzer.cpp)
    tolva_use_recommended_warnings(tests/fuzz/LoadFuzzer.cpp)
    target_link_libraries(tolva_load_fuzzer PRIVATE tolva_bank)
    target_link_options(tolva_load_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
