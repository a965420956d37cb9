#pragma once

#include "bank/convert/ConversionOptions.h"

#include <optional>

namespace Vesk
{

struct LoadedSample;

/** The one mono signal that the module plays of a source, as a choice of
    ConversionOptions::MonoSource makes it, and the peak that belongs to each
    choice. Every reader, converter, meter and view of the mono signal takes
    these rules from here, so that what is heard, drawn, measured, normalised
    and written is the same signal. */
namespace MonoSignal
{
    using Choice = ConversionOptions::MonoSource;

    /** The channel that the choice takes of a source of this many channels:
        the first (first, left), or the second (right; the only one of a mono
        source); none for the mix, which takes them all. */
    std::optional<int> channelOf (Choice, int numChannels);

    /** The mean of the channels, frame by frame: the mix's mono signal. */
    void mix (const float* const* channels, int numChannels, float* mono, int numFrames);

    /** The mono signal of a block of every channel: the chosen channel
        itself, not copied, or the mix, written into mixSpace (room for
        numFrames; unused, and may be null, for a single channel). */
    const float* framesOf (const float* const* channels, int numChannels, Choice, float* mixSpace, int numFrames);

    /** The peak of the mono signal itself, as loading measured it. */
    float peakOf (const LoadedSample&, Choice);

    /** The peak that normalising brings to ModuleFormat::peakTarget, as
        loading measured it. The mono signal's own peak, except for the first
        channel: it writes the first channel but normalises on the first two
        channels' peak (LoadedSample::peak), as the standard conversion always
        has, where left writes the same frames on their own peak. */
    float normalisingPeakOf (const LoadedSample&, Choice);

    /** The same rule for a block of every channel, given the mono signal
        that framesOf made of it. */
    float normalisingPeakOf (const float* const* channels, int numChannels, Choice,
                             const float* monoFrames, int numFrames);
}

} // namespace Vesk
