# The load fuzzer: libFuzzer needs clang, so it has a build of its own
# (scripts/test.sh makes it), in which only the bank core and the fuzzer are
# built, every unit instrumented for coverage.
if(TOLVA_BUILD_FUZZER)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzer needs clang: configure with CMAKE_CXX_COMPILER=clang++")
    endif()

    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
