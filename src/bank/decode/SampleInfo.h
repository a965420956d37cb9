#pragma once

#include "bank/decode/LoadedSample.h"

#include <optional>

namespace Vesk
{

/** What a musician reads about a loaded sample: the figures behind its
    length, its level and its export. Any thread. */
namespace SampleInfo
{
    /** The decoded length in seconds. */
    double durationInSeconds (const LoadedSample& sample);

    /** The peak in dB relative to full scale; none for silence, whose level has no figure. */
    std::optional<double> peakInDecibels (const LoadedSample& sample);

    /** The normalising gain in dB. */
    double gainInDecibels (const LoadedSample& sample);

    /** The length in frames of the module sample that an export writes. */
    juce::int64 exportedLengthInFrames (const LoadedSample& sample);
}

} // namespace Vesk
