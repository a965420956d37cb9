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
    src/gui/look/TolvaColours.h
    src/gui/look/TolvaLookAndFeel.h
    src/gui/look/TolvaLookAndFeel.cpp
    src/gui/look/EditControls.h
    src/gui/look/EditControls.cpp
    src/gui/widgets/FieldLabel.h
    src/gui/widgets/FieldLabel.cpp
    src/gui/widgets/KeyboardFocus.h
    src/gui/widgets/KeyboardFocus.cpp
    src/gui/model/OnDemandThreadPool.h
    src/gui/model/OnDemandThreadPool.cpp
    src/gui/model/BackgroundPriority.h
    src/gui/model/BackgroundPriority.cpp
    src/gui/model/BackgroundExport.h
    src/gui/model/BackgroundExport.cpp
    src/gui/model/BackgroundLoad.h
    src/gui/app/BenchmarkLog.h
    src/gui/app/BenchmarkLog.cpp
    src/gui/slot/SampleComponent.h
    src/gui/slot/SampleComponent.cpp
    src/gui/model/EditorState.h
    src/gui/model/EditorState.cpp
    src/gui/model/BankHistory.h
    src/gui/model/BankHistory.cpp
    src/gui/model/EditorModel.h
    src/gui/model/EditorModel.cpp
    src/gui/preview/PreviewMixer.h
    src/gui/preview/PreviewMixer.cpp
    src/gui/preview/SlotPreview.h
    src/gui/preview/SlotPreview.cpp
    src/gui/preview/PreviewEngine.h
    src/gui/preview/PreviewEngine.cpp
    src/gui/model/ConversionSettings.h
    src/gui/model/ConversionSettings.cpp
    src/gui/model/LoadController.h
    src/gui/model/LoadController.cpp
    src/gui/model/ExportRun.h
    src/gui/model/ExportRun.cpp
    src/gui/model/SessionDocument.h
    src/gui/model/SessionDocument.cpp
    src/gui/card/CardViewModel.h
    src/gui/card/CardViewModel.cpp
    src/gui/app/CommandTable.h
    src/gui/app/CommandTable.cpp
    src/gui/card/CardCommands.h
    src/gui/card/CardCommands.cpp
    src/gui/card/CardView.h
    src/gui/card/CardView.cpp
    src/gui/app/EditorCommands.h
    src/gui/app/EditorCommands.cpp
    src/gui/app/MainMenu.h
    src/gui/app/MainMenu.cpp
    src/gui/app/DesktopScale.h
    src/gui/app/DesktopScale.cpp
    src/gui/app/WindowIcon.h
    src/gui/app/WindowIcon.cpp
    src/gui/app/HoverTooltips.h
    src/gui/app/HoverTooltips.cpp
    src/gui/app/XEventWakeup.h
    src/gui/app/XEventWakeup.cpp
    src/gui/app/TolvaAppWindow.h
    src/gui/app/TolvaAppWindow.cpp
    src/gui/slot/SlotGestures.h
    src/gui/slot/SlotGestures.cpp
    src/gui/model/StatusText.h
    src/gui/model/StatusText.cpp
    src/gui/app/FileDialogKeys.h
    src/gui/app/FileDialogKeys.cpp
    src/gui/edit/EditMaths.h
    src/gui/edit/EditMaths.cpp
    src/gui/preview/EditPreview.h
    src/gui/preview/EditPreview.cpp
    src/gui/preview/BrowserPreview.h
    src/gui/preview/BrowserPreview.cpp
    src/gui/browse/BrowserPlaces.h
    src/gui/browse/BrowserPlaces.cpp
    src/gui/browse/BrowserPanel.h
    src/gui/browse/BrowserPanel.cpp
    src/gui/app/EditorWithBrowser.h
    src/gui/app/EditorWithBrowser.cpp
    src/gui/edit/EditWaveform.h
    src/gui/edit/EditWaveform.cpp
    src/gui/edit/EditView.h
    src/gui/edit/EditView.cpp
    src/gui/edit/LiveCuts.h
    src/gui/edit/LiveCuts.cpp
    src/gui/edit/SliceWaveform.h
    src/gui/edit/SliceWaveform.cpp
    src/gui/edit/SliceView.h
    src/gui/edit/SliceView.cpp)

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
set_source_files_properties(src/gui/app/XEventWakeup.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
target_include_directories(tolva_gui PUBLIC src)

# The desktop's Xft.dpi is read from the X display's resources.
find_package(X11 REQUIRED)
target_link_libraries(tolva_gui
    PUBLIC
        tolva_bank
        tolva_juce_gui
        tolva_resources
    PRIVATE
        X11::X11)
