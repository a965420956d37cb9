#pragma once

#include "bank/decode/LoadedSample.h"

namespace Vesk
{

/** How writing a file's audition went. */
struct AuditionResult
{
    /** Why the file could not be loaded; none when it was. */
    std::optional<LoadFailure::Reason> refusal;

    /** Whether the target holds the whole audition. */
    bool written = false;
};

/** Writes into target what the module will play of a file: the file loaded
    as a slot loads it and written as an export writes a slot's sample with
    these options (writeSampleFile): the options' mono source, resampled to
    44100 Hz, normalised. The load keeps the conversion it makes while
    decoding, so that the source is decoded once.

    On the calling thread; progress may cancel the load. */
AuditionResult writeAudition (const juce::File& source, const juce::File& target, const ConversionOptions& options,
                              const LoadProgress& progress = {});

} // namespace Vesk
