#pragma once

#include "bank/session/Session.h"

namespace Vesk
{

/** Bounds of the search for sources that moved: the session's folder and
    then its parent, each down to maxDepth levels of folders below it
    (hidden folders left out), visiting at most maxEntries files and folders
    in all. */
namespace SourceSearch
{
    constexpr int maxDepth = 4;
    constexpr int maxEntries = 20000;
}

/** How locateSources went. */
struct SourceLocateResult
{
    /** Some source was found elsewhere than the session recorded: saving
        again would record new places. */
    bool changed = false;

    /** The channels whose sources were found nowhere, in order. */
    juce::Array<int> missingChannels;
};

/** Looks for each slot's source: at its path relative to the session file,
    then at its absolute path, then by the search (see SourceSearch): first
    a file of the same name and the same content (size and fingerprint, as
    far as recorded), then a file of any name with the same content. A file
    of the same name but other content is not taken: kits hold many a
    "kick.wav". A file found at its path or absolute path is taken as it is.
    Sets each slot's file and location. */
SourceLocateResult locateSources (Session&, const juce::File& sessionFile);

} // namespace Vesk
