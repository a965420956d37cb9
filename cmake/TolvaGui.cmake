# tolva_gui: the window's components and looks.
#
# tolva_juce_gui: the JUCE modules that only the window needs, compiled once;
# the bank's modules come from tolva_juce_audio. Definitions and include paths
# are re-exported for the window, the application and the tests.

pkg_check_modules(TOLVA_GUI_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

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

set(TOLVA_GUI_SOURCES
    src/gui/TolvaColours.h
    src/gui/TolvaLookAndFeel.h
    src/gui/TolvaLookAndFeel.cpp
    src/gui/BackgroundExport.h
    src/gui/BackgroundExport.cpp
    src/gui/BackgroundLoad.h
    src/gui/BenchmarkLog.h
    src/gui/BenchmarkLog.cpp
    src/gui/SampleComponent.h
    src/gui/SampleComponent.cpp
    src/gui/EditorState.h
    src/gui/EditorState.cpp
    src/gui/BankHistory.h
    src/gui/BankHistory.cpp
    src/gui/EditorModel.h
    src/gui/EditorModel.cpp
    src/gui/PreviewMixer.h
    src/gui/PreviewMixer.cpp
    src/gui/ConversionSettings.h
    src/gui/ConversionSettings.cpp
    src/gui/LoadController.h
    src/gui/LoadController.cpp
    src/gui/ExportRun.h
    src/gui/ExportRun.cpp
    src/gui/SessionDocument.h
    src/gui/SessionDocument.cpp
    src/gui/MainMenu.h
    src/gui/MainMenu.cpp
    src/gui/DesktopScale.h
    src/gui/DesktopScale.cpp
    src/gui/WindowIcon.h
    src/gui/WindowIcon.cpp
    src/gui/XEventWakeup.h
    src/gui/XEventWakeup.cpp
    src/gui/TolvaAppWindow.h
    src/gui/TolvaAppWindow.cpp
    src/gui/SlotGestures.h
    src/gui/SlotGestures.cpp
    src/gui/StatusText.h
    src/gui/StatusText.cpp
    src/gui/FileDialogKeys.h
    src/gui/FileDialogKeys.cpp
    src/gui/EditMaths.h
    src/gui/EditMaths.cpp
    src/gui/EditPreview.h
    src/gui/EditPreview.cpp
    src/gui/EditView.h
    src/gui/EditView.cpp)

add_library(tolva_juce_gui STATIC)

tolva_add_juce_modules(tolva_juce_gui
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_devices
    juce_audio_processors
    juce_audio_utils)

# JUCE_MODAL_LOOPS_PERMITTED lets the tests run the message loop for a bounded
# time; the program itself uses asynchronous dialogs only.
target_compile_definitions(tolva_juce_gui
    PUBLIC
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
    INTERFACE
        $<TARGET_PROPERTY:tolva_juce_gui,COMPILE_DEFINITIONS>)

target_include_directories(tolva_juce_gui
    INTERFACE
        $<TARGET_PROPERTY:tolva_juce_gui,INCLUDE_DIRECTORIES>)

target_link_libraries(tolva_juce_gui
    PUBLIC
        tolva_juce_audio
        PkgConfig::TOLVA_GUI_LIBS)

add_library(tolva_gui STATIC ${TOLVA_GUI_SOURCES})
tolva_use_recommended_warnings(${TOLVA_GUI_SOURCES})
tolva_precompile_headers(tolva_gui <juce_audio_utils/juce_audio_utils.h> <juce_gui_extra/juce_gui_extra.h>)
# It reaches JUCE's X connection, which JUCE's headers declare only when asked
# before their first inclusion: the precompiled header has none of it.
set_source_files_properties(src/gui/XEventWakeup.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
target_include_directories(tolva_gui PUBLIC src/gui)

# The desktop's Xft.dpi is read from the X display's resources.
find_package(X11 REQUIRED)
target_link_libraries(tolva_gui
    PUBLIC
        tolva_bank
        tolva_juce_gui
        tolva_resources
    PRIVATE
        X11::X11)
