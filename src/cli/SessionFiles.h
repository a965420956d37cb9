#pragma once

#include "Console.h"

#include "bank/session/MovedSources.h"

namespace Vesk::Cli
{

/** A session file as a command opens it: read, its sources looked for. */
struct OpenedSession
{
    juce::File file;
    juce::String shownAs;   ///< the path the user gave
    Session session;
    SourceLocateResult located;
};

/** Reads a session file and looks for its sources. A file that is refused
    is told ("Open fail. <path>: <reason>") and gives none. */
std::optional<OpenedSession> openSessionFile (const juce::String& path, Console& console);

/** The bank of an opened session, its sources loaded for the export, each
    decoded once as far as DecodedFramesBudget::forExportWith allows. None when a source is
    missing ("Export fail. Missing sample <channel>", the window's words;
    status failure) or refused by loading (status usageError), each told. */
std::optional<Bank> loadSessionBank (const OpenedSession& opened, Console& console, ExitStatus& statusIfNone);

/** Writes a session file at path; tells and returns false when it cannot. */
bool saveSession (const Session& session, const juce::String& path, Console& console);

/** tolva info --session: each slot's source, where it was found, its name and edits. */
ExitStatus showSession (const juce::String& path, bool asJson, Console& console);

} // namespace Vesk::Cli
