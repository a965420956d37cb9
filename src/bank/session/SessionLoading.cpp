/*
 * Opens a session in stages: its text is read, its sources are located, then each source found is
 * loaded in channel order. The files given to the progress pass the same test as the loading loop,
 * so both go through the same files in the same order. A stop at any stage discards what was
 * already loaded.
 */
#include "bank/session/SessionLoading.h"

#include "bank/decode/WeighedProgress.h"

namespace Vesk
{

namespace
{
    juce::Array<juce::File> sourcesToLoad (const Session& session)
    {
        juce::Array<juce::File> files;

        for (const auto& slot : session.slots)
            if (slot.file != juce::File() && slot.location != SourceLocation::missing)
                files.add (slot.file);

        return files;
    }

    SessionLoadResult cancelledLoad()
    {
        SessionLoadResult result;
        result.cancelled = true;
        return result;
    }

    // Keeps the slot's location and the channel list in step. If 5 was already missing and 2
    // fails, the sort turns 5, 2 into 2, 5.
    void countAsMissing (SessionLoadResult& result, int channel)
    {
        result.session.channel (channel).location = SourceLocation::missing;
        result.located.missingChannels.addIfNotAlreadyThere (channel);
        result.located.missingChannels.sort();
    }
}

SessionLoadResult loadSession (const juce::File& sessionFile, const LoadProgress& progress)
{
    SessionLoadResult result;
    auto read = readSession (sessionFile);

    if (! read.wasOk())
    {
        result.failure = read.failure;
        return result;
    }

    result.session = std::move (*read.session);
    // Must precede the weighing below, which relies on the files and locations set here.
    result.located = locateSources (result.session, sessionFile);

    WeighedProgress weighed (sourcesToLoad (result.session), progress);

    for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
    {
        const auto file = result.session.channel (channel).file;

        if (file == juce::File() || result.session.channel (channel).location == SourceLocation::missing)
            continue;

        if (! weighed.begin (file))
            return cancelledLoad();

        const auto loaded = loadSample (file, weighed.ofFileBegun());

        // Asked before the result is judged, so that a stop during loading is not recorded as a
        // failed source.
        if (weighed.wasStopped())
            return cancelledLoad();

        if (loaded.wasOk())
        {
            result.samples[(size_t) channel - 1] = loaded.sample;
        }
        else
        {
            result.failures.add (loaded.failure);
            countAsMissing (result, channel);
        }

        weighed.end();
    }

    return weighed.finish() ? result : cancelledLoad();
}

} // namespace Vesk
