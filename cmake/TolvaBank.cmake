# tolva_bank: the bank's rules without a window (loading, conversion, names,
# folder layout, export, checking a card). Everything else links it: the GUI
# library, the command line, the tests, the benchmark and the fuzzer.
#
# tolva_juce_audio: the JUCE modules that it needs (the audio ones, and
# juce_cryptography for the checksums of bank backups), compiled once, with
# the program's JUCE configuration. Its definitions and include paths are
# re-exported, so that dependents see the same configuration without
# compiling the modules again.

pkg_check_modules(TOLVA_BANK_LIBS REQUIRED IMPORTED_TARGET
    sndfile soxr flac vorbis vorbisenc vorbisfile ogg)

# Slicing uses aubio's FFT and spectral descriptors only. Its shared library
# brings FFmpeg and some 120 libraries more (for its own file reading, which
# we never use), loaded at every start of every program and test; from its
# static library only the parts used are linked, with FFTW, which they call.
pkg_check_modules(TOLVA_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_library(TOLVA_AUBIO_ARCHIVE NAMES libaubio.a REQUIRED)
add_library(tolva_aubio STATIC IMPORTED)
set_target_properties(tolva_aubio PROPERTIES
    IMPORTED_LOCATION "${TOLVA_AUBIO_ARCHIVE}"
    INTERFACE_LINK_LIBRARIES "PkgConfig::TOLVA_FFTW3F;m")

set(TOLVA_BANK_SOURCES
    src/bank/format/ModuleFormat.h
    src/bank/decode/SourceBytes.h
    src/bank/decode/SourceBytes.cpp
    src/bank/session/JsonText.h
    src/bank/session/JsonText.cpp
    src/bank/format/InputFormats.h
    src/bank/format/InputFormats.cpp
    src/bank/decode/LoadedSample.h
    src/bank/decode/LoadedSample.cpp
    src/bank/decode/DecodedFrames.h
    src/bank/decode/DecodedFrames.cpp
    src/bank/convert/ConvertedMono.h
    src/bank/convert/ConvertedMono.cpp
    src/bank/convert/MonoSignal.h
    src/bank/convert/MonoSignal.cpp
    src/bank/sample/SampleName.h
    src/bank/sample/SampleName.cpp
    src/bank/convert/ConversionOptions.h
    src/bank/convert/ConversionOptions.cpp
    src/bank/convert/SampleConversion.h
    src/bank/convert/SampleConversion.cpp
    src/bank/convert/Resamplers.h
    src/bank/convert/Resamplers.cpp
    src/bank/format/SndfileAudioFormat.h
    src/bank/format/SndfileAudioFormat.cpp
    src/bank/format/SndfileMetadata.h
    src/bank/format/SndfileMetadata.cpp
    src/bank/convert/SampleEdits.h
    src/bank/convert/SampleEdits.cpp
    src/bank/sample/Bank.h
    src/bank/sample/Bank.cpp
    src/bank/sample/Placement.h
    src/bank/sample/Placement.cpp
    src/bank/card/BankNumber.h
    src/bank/card/BankNumber.cpp
    src/bank/card/BankLayout.h
    src/bank/card/BankLayout.cpp
    src/bank/card/DeviceSync.h
    src/bank/card/DeviceSync.cpp
    src/bank/card/BankStaging.h
    src/bank/card/BankStaging.cpp
    src/bank/card/BankExport.h
    src/bank/card/BankExport.cpp
    src/bank/decode/ParallelLoad.h
    src/bank/decode/ParallelLoad.cpp
    src/bank/decode/WeighedProgress.h
    src/bank/decode/WeighedProgress.cpp
    src/bank/decode/SampleInfo.h
    src/bank/decode/SampleInfo.cpp
    src/bank/card/CardCheck.h
    src/bank/card/CardCheck.cpp
    src/bank/card/CardFix.h
    src/bank/card/CardFix.cpp
    src/bank/card/CardFiles.h
    src/bank/card/CardFiles.cpp
    src/bank/card/CardListing.h
    src/bank/card/CardListing.cpp
    src/bank/card/BankBackup.h
    src/bank/card/BankBackup.cpp
    src/bank/card/CardChange.h
    src/bank/card/CardChange.cpp
    src/bank/browse/FolderContents.h
    src/bank/browse/FolderContents.cpp
    src/bank/browse/FileScan.h
    src/bank/browse/FileScan.cpp
    src/bank/browse/NameSearch.h
    src/bank/browse/NameSearch.cpp
    src/bank/browse/Audition.h
    src/bank/browse/Audition.cpp
    src/bank/card/BankReading.h
    src/bank/card/BankReading.cpp
    src/bank/sample/NameSource.h
    src/bank/sample/NameSource.cpp
    src/bank/session/Session.h
    src/bank/session/Session.cpp
    src/bank/session/MovedSources.h
    src/bank/session/MovedSources.cpp
    src/bank/session/SessionLoading.h
    src/bank/session/SessionLoading.cpp
    src/bank/session/Autosave.h
    src/bank/session/Autosave.cpp
    src/bank/slice/Onsets.h
    src/bank/slice/Onsets.cpp
    src/bank/slice/Slices.h
    src/bank/slice/Slices.cpp
    src/bank/slice/CutFinder.h
    src/bank/slice/CutFinder.cpp)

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
        juce::juce_cryptography
    PUBLIC
        PkgConfig::TOLVA_BANK_LIBS
        tolva_aubio)

add_library(tolva_bank STATIC ${TOLVA_BANK_SOURCES})
tolva_use_recommended_warnings(${TOLVA_BANK_SOURCES})
tolva_precompile_headers(tolva_bank <juce_audio_formats/juce_audio_formats.h>)
target_include_directories(tolva_bank PUBLIC src)
target_link_libraries(tolva_bank PUBLIC tolva_juce_audio)
