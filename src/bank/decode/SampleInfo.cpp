/*
 * Works out each figure afresh from the sample's fields and keeps no state.
 */
#include "bank/decode/SampleInfo.h"

#include "bank/convert/SampleConversion.h"

namespace Vesk::SampleInfo
{

double durationInSeconds (const LoadedSample& sample)
{
    return (double) sample.lengthInFrames / sample.sourceRate;
}

std::optional<double> peakInDecibels (const LoadedSample& sample)
{
    // Negated so that a NaN peak has no figure either.
    if (! (sample.peak > 0.0f))
        return std::nullopt;

    // A peak of 0.5 gives about -6.02 dB.
    return 20.0 * std::log10 ((double) sample.peak);
}

double gainInDecibels (const LoadedSample& sample)
{
    return 20.0 * std::log10 ((double) sample.gain);
}

juce::int64 exportedLengthInFrames (const LoadedSample& sample)
{
    return planResampling (sample.lengthInFrames, sample.sourceRate).numOutputFrames;
}

} // namespace Vesk::SampleInfo
