# tolva: the command line. Its commands live in tolva_cli, which the tests
# call directly too; the program itself adds only main(). Both link the bank
# core alone: no window and no GUI module.

set(TOLVA_CLI_SOURCES
    src/cli/Console.h
    src/cli/Console.cpp
    src/cli/CommandLine.h
    src/cli/CommandLine.cpp
    src/cli/FolderListing.h
    src/cli/FolderListing.cpp
    src/cli/Json.h
    src/cli/Json.cpp
    src/cli/Help.h
    src/cli/Help.cpp
    src/cli/SessionFiles.h
    src/cli/SessionFiles.cpp
    src/cli/SliceOptions.h
    src/cli/SliceOptions.cpp
    src/cli/Commands.h
    src/cli/Tolva.cpp
    src/cli/ExportCommand.cpp
    src/cli/InfoCommand.cpp
    src/cli/CheckCommand.cpp
    src/cli/CardCommand.cpp)

add_library(tolva_cli STATIC ${TOLVA_CLI_SOURCES})
tolva_use_recommended_warnings(${TOLVA_CLI_SOURCES})
tolva_precompile_headers(tolva_cli <juce_audio_formats/juce_audio_formats.h>)
target_include_directories(tolva_cli PUBLIC src/cli)
target_link_libraries(tolva_cli PUBLIC tolva_bank)

juce_add_console_app(tolva
    PRODUCT_NAME tolva
    COMPANY_NAME "Vesk"
    VERSION ${PROJECT_VERSION})
target_sources(tolva PRIVATE src/cli/Main.cpp)
tolva_use_recommended_warnings(src/cli/Main.cpp)
target_link_libraries(tolva PRIVATE tolva_cli)
