#pragma once

#include "bank/convert/ConversionOptions.h"

#include <optional>

namespace Vesk
{

/** The one mono signal that the module plays of a source, as a choice of
    ConversionOptions::MonoSource makes it. Every reader, converter, meter and
    view of the mono signal takes the rule from here, so that what is heard,
    drawn, measured and written is the same signal. */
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
}

} // namespace Vesk
