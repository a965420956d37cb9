# tolva_core: the JUCE modules and every program unit but Main.cpp, compiled
# once and shared by the application, the tests and the benchmark. Its
# definitions and include paths are re-exported so that dependents see the
# same JUCE configuration without compiling the modules again.

pkg_check_modules(TOLVA_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

# The typeface comes from a Debian font package (SIL Open Font License); it is
# embedded under the resource name that the program looks up.
set(TOLVA_TYPEFACE_SOURCE "/usr/share/fonts/truetype/lato/Lato-Semibold.ttf"
    CACHE FILEPATH "Demibold TrueType face embedded as the program's typeface")
set(TOLVA_TYPEFACE "${CMAKE_BINARY_DIR}/resources/Raisonne-Pro-Zero.ttf")
configure_file("${TOLVA_TYPEFACE_SOURCE}" "${TOLVA_TYPEFACE}" COPYONLY)

juce_add_binary_data(tolva_resources
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/play-round-icon.svg
        ${PROJECT_SOURCE_DIR}/resources/page-black-icon.svg
        "${TOLVA_TYPEFACE}"
        ${PROJECT_SOURCE_DIR}/resources/tolva-chef.svg)
set_target_properties(tolva_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(TOLVA_SOURCES
    src/TolvaColours.h
    src/TolvaLookAndFeel.h
    src/TolvaLookAndFeel.cpp
    src/SampleComponent.h
    src/SampleComponent.cpp
    src/TolvaAppWindow.h
    src/TolvaAppWindow.cpp
    src/SampleConversion.h
    src/SampleConversion.cpp)

add_library(tolva_core STATIC ${TOLVA_SOURCES})

set_source_files_properties(${TOLVA_SOURCES} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wconversion;-Wno-sign-conversion")

target_include_directories(tolva_core PUBLIC src)

# JUCE_MODAL_LOOPS_PERMITTED lets the tests run the message loop for a bounded
# time; the program itself uses asynchronous dialogs only.
target_compile_definitions(tolva_core
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_APPLICATION_NAME_STRING="Vesk Tolva Bank Maker"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:tolva_core,COMPILE_DEFINITIONS>)

target_include_directories(tolva_core
    INTERFACE
        $<TARGET_PROPERTY:tolva_core,INCLUDE_DIRECTORIES>)

target_link_libraries(tolva_core
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        tolva_resources
        juce::juce_recommended_config_flags
        PkgConfig::TOLVA_SYSTEM_LIBS)
