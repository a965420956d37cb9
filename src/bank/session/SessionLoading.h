#pragma once

#include "bank/session/MovedSources.h"

namespace Vesk
{

/** A session file opened for the editor: read, its sources looked for and loaded. */
struct SessionLoadResult
{
    /** Why the file was refused (see readSession); empty once it was read. */
    juce::String failure;

    /** The progress said stop: nothing else is filled in. */
    bool cancelled = false;

    /** The session as read, each slot's source looked for (see locateSources).
        A source that was found but could not be loaded counts as missing, so
        that its entry is kept as the file holds it. */
    Session session;

    SourceLocateResult located;

    /** Each channel's sample; null for an empty slot or a missing source. */
    std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels> samples;

    /** Sources that were found but could not be loaded. */
    juce::Array<LoadFailure> failures;

    bool wasOpened() const noexcept     { return failure.isEmpty() && ! cancelled; }
};

/** Reads a session file, looks for its sources and loads each one found, one
    after another on the calling thread. The progress rises from 0 to 1 over
    the sources, each weighed by its size; once it returns false, nothing
    further is loaded and the result is a cancelled one. */
SessionLoadResult loadSession (const juce::File& sessionFile, const LoadProgress& progress = {});

} // namespace Vesk
