#include "bank/session/SessionLoading.h"

namespace Vesk
{

namespace
{
    /** An empty file still takes its turn. */
    juce::int64 weightOf (const juce::File& file)
    {
        return juce::jmax ((juce::int64) 1, file.getSize());
    }

    juce::int64 weightOfSources (const Session& session)
    {
        juce::int64 total = 0;

        for (const auto& slot : session.slots)
            if (slot.file != juce::File())
                total += weightOf (slot.file);

        return juce::jmax ((juce::int64) 1, total);
    }

    SessionLoadResult cancelledLoad()
    {
        SessionLoadResult result;
        result.cancelled = true;
        return result;
    }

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
    result.located = locateSources (result.session, sessionFile);

    const auto totalWeight = (double) weightOfSources (result.session);
    juce::int64 weightDone = 0;
    auto stopped = false;

    const auto tell = [&] (double weight)
    {
        stopped = stopped || (progress && ! progress (weight / totalWeight));
        return ! stopped;
    };

    for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
    {
        const auto file = result.session.channel (channel).file;

        if (file == juce::File() || result.session.channel (channel).location == SourceLocation::missing)
            continue;

        if (! tell ((double) weightDone))
            return cancelledLoad();

        const auto weight = weightOf (file);
        const auto loaded = loadSample (file, [&] (double fraction) { return tell ((double) weightDone + fraction * (double) weight); });

        if (stopped)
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

        weightDone += weight;
    }

    return tell (totalWeight) ? result : cancelledLoad();
}

} // namespace Vesk
