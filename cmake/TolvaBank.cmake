# tolva_bank: the bank's rules without a window (loading, conversion, names,
# folder layout, export, checking a card). Everything else links it: the GUI
# library, the command line, the tests, the benchmark and the fuzzer.
#
# tolva_juce_audio: the three JUCE modules that it needs, compiled once, with
# the program's JUCE configuration. Its definitions and include paths are
# re-exported, so that dependents see the same configuration without
# compiling the modules again.

pkg_check_modules(TOLVA_BANK_LIBS REQUIRED IMPORTED_TARGET
    sndfile soxr flac vorbis vorbisenc vorbisfile ogg)

set(TOLVA_BANK_SOURCES
    src/bank/ModuleFormat.h
    src/bank/SourceBytes.h
    src/bank/SourceBytes.cpp
    src/bank/JsonText.h
    src/bank/JsonText.cpp
    src/bank/InputFormats.h
    src/bank/InputFormats.cpp
    src/bank/LoadedSample.h
    src/bank/LoadedSample.cpp
    src/bank/DecodedFrames.h
    src/bank/DecodedFrames.cpp
    src/bank/ConvertedMono.h
    src/bank/ConvertedMono.cpp
    src/bank/SampleName.h
    src/bank/SampleName.cpp
    src/bank/ConversionOptions.h
    src/bank/ConversionOptions.cpp
    src/bank/SampleConversion.h
    src/bank/SampleConversion.cpp
    src/bank/Resamplers.h
    src/bank/Resamplers.cpp
    src/bank/SndfileAudioFormat.h
    src/bank/SndfileAudioFormat.cpp
    src/bank/SndfileMetadata.h
    src/bank/SndfileMetadata.cpp
    src/bank/SampleEdits.h
    src/bank/SampleEdits.cpp
    src/bank/Bank.h
    src/bank/Bank.cpp
    src/bank/BankNumber.h
    src/bank/BankNumber.cpp
    src/bank/BankLayout.h
    src/bank/BankLayout.cpp
    src/bank/DeviceSync.h
    src/bank/DeviceSync.cpp
    src/bank/BankStaging.h
    src/bank/BankStaging.cpp
    src/bank/BankExport.h
    src/bank/BankExport.cpp
    src/bank/ParallelLoad.h
    src/bank/ParallelLoad.cpp
    src/bank/SampleInfo.h
    src/bank/SampleInfo.cpp
    src/bank/CardCheck.h
    src/bank/CardCheck.cpp
    src/bank/BankReading.h
    src/bank/BankReading.cpp
    src/bank/NameSource.h
    src/bank/NameSource.cpp
    src/bank/Session.h
    src/bank/Session.cpp
    src/bank/SessionLoading.h
    src/bank/SessionLoading.cpp
    src/bank/Autosave.h
    src/bank/Autosave.cpp)

add_library(tolva_juce_audio STATIC)

target_compile_definitions(tolva_juce_audio
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_DISABLE_JUCE_VERSION_PRINTING=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_APPLICATION_NAME_STRING="${TOLVA_PRODUCT_NAME}"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:tolva_juce_audio,COMPILE_DEFINITIONS>)

target_include_directories(tolva_juce_audio
    INTERFACE
        $<TARGET_PROPERTY:tolva_juce_audio,INCLUDE_DIRECTORIES>)

target_link_libraries(tolva_juce_audio
    PRIVATE
        juce::juce_core
        juce::juce_audio_basics
        juce::juce_audio_formats
    PUBLIC
        PkgConfig::TOLVA_BANK_LIBS)

add_library(tolva_bank STATIC ${TOLVA_BANK_SOURCES})
tolva_use_recommended_warnings(${TOLVA_BANK_SOURCES})
tolva_precompile_headers(tolva_bank <juce_audio_formats/juce_audio_formats.h>)
target_include_directories(tolva_bank PUBLIC src/bank)
target_link_libraries(tolva_bank PUBLIC tolva_juce_audio)
