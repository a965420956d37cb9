#pragma once

#include "bank/convert/SampleConversion.h"
#include "bank/decode/LoadedSample.h"

#include <mutex>
#include <optional>

namespace Vesk
{

/** How a slot's sample is edited on its way to the card. The source never
    changes: these are settings of the slot, plain data that a session file
    can keep field by field. The defaults leave the sample as it is.

    The export applies them in this order (see planEditedConversion):
    cut to startFrame..endFrame, reverse, pick the mono source and resample,
    normalise the peak of the cut region (or of the whole source, see
    normaliseOn) to ModuleFormat::peakTarget, apply
    gainDb (limited so that the peak stays within full scale), fade in and
    out, then dither and write. */
struct SampleEdits
{
    /** The first source frame written, at the source's own rate. */
    juce::int64 startFrame = 0;

    /** The source frame after the last one written; none means the sample's
        end, so that the default needs no length. A region outside the sample
        is clamped to it, and always keeps at least one frame. */
    std::optional<juce::int64> endFrame;

    /** Linear in amplitude, over the written frames; none when 0. A fade longer
        than the written sample is limited to its whole length, and where the
        two fades overlap both apply. */
    double fadeInMs = 0.0;
    double fadeOutMs = 0.0;

    /** After normalising. A gain that would carry the peak past full scale is
        limited to the largest that does not (see EditedConversion::gainLimited). */
    double gainDb = 0.0;

    bool reverse = false;

    /** Whose peak normalising brings to ModuleFormat::peakTarget. */
    enum class NormaliseOn
    {
        cut,        ///< the cut region's own: every cut as loud as the next
        wholeSource ///< the whole source's: cuts of one source share its gain, so its accents survive
    };

    NormaliseOn normaliseOn = NormaliseOn::cut;

    /** True when the sample is written exactly as without edits. */
    bool isIdentity() const noexcept;

    /** True when the resampler may hear anything but the whole source
        forwards: a cut or reverse. Gain and fades apply after it. */
    bool cutsOrReverses() const noexcept;

    bool operator== (const SampleEdits&) const noexcept;
    bool operator!= (const SampleEdits& other) const noexcept     { return ! operator== (other); }
};

/** The name a session file keeps it under: "cut", "source". */
juce::String nameOf (SampleEdits::NormaliseOn);

/** Both values, the default first; choiceNamed<SampleEdits::NormaliseOn> reads a name back. */
template <> const std::vector<SampleEdits::NormaliseOn>& allChoices();

/** The source frames that edits keep of a sample: start..end, end exclusive. */
struct CutRegion
{
    juce::int64 start = 0;
    juce::int64 end = 0;

    juce::int64 length() const noexcept     { return end - start; }
};

/** The region that the export cuts out of a sample of this many frames: the
    edits' start and end clamped to it, at least one frame long. */
CutRegion cutRegionOf (const SampleEdits&, juce::int64 lengthInFrames);

/** Reads frames first.. first + count of the mono signal that the choice
    exports, block by block, handing each block's frames, their number and the
    index of the first to the visitor. False when the sample cannot be read. */
bool forEachMonoBlock (const LoadedSample&, juce::int64 first, juce::int64 count, ConversionOptions::MonoSource,
                       const std::function<void (const float* frames, int numFrames, juce::int64 firstIndex)>& visit);

/** A sample's mono source, as a choice of MonoSource picks it, decoded once
    at the sample's own rate and kept in memory with the peak of each block
    of framesPerBlock frames, as loading measures the choice. Writing the
    sample with edits from it (see writeSampleFile) writes the bytes that
    decoding the source writes, without decoding it: what lets an edit be
    heard at once. Read-only once made, on any threads. */
class DecodedMono
{
public:
    /** The longest source kept: 64 MiB of frames, over 6 minutes at
        44.1 kHz and almost 3 at 96 kHz. */
    static constexpr juce::int64 maxFrames = 16 * 1024 * 1024;

    static constexpr int framesPerBlock = 4096;

    /** Decodes the sample's mono source; null when the sample is longer than
        maxFrames or cannot be read. On the calling thread. */
    static std::shared_ptr<const DecodedMono> decode (std::shared_ptr<const LoadedSample>, ConversionOptions::MonoSource);

    /** Whether it holds this very sample's mono source of this choice. */
    bool isOf (const LoadedSample&, ConversionOptions::MonoSource) const noexcept;

    /** The peak of blocks firstBlock..endBlock (exclusive), which must be whole blocks of the sample. */
    float peakOfBlocks (juce::int64 firstBlock, juce::int64 endBlock) const;

    /** A one-channel reader of the kept frames at the sample's rate, reading
        silence past them, which keeps them alive while it lives. Each reader
        belongs to one thread at a time. Whichever mono source the options
        pick, a conversion reads this one channel. */
    static std::unique_ptr<juce::AudioFormatReader> createReader (std::shared_ptr<const DecodedMono>);

private:
    DecodedMono (std::shared_ptr<const LoadedSample>, ConversionOptions::MonoSource);

    const std::shared_ptr<const LoadedSample> sample;
    const ConversionOptions::MonoSource mono;
    std::vector<float> frames, blockPeaks;

    class Reader;
};

/** The DecodedMono of the last sample asked for, and the last cut resampled
    from it, made once for every render that asks for them: a render that
    asks while another makes them waits for that instead of making its own,
    and a change of the gain or the fades resamples nothing. Holds one of
    each at a time, so at most DecodedMono::maxFrames source frames and
    ConvertedMono::maxFrames written ones. Any thread. */
class DecodedMonoKeeper
{
public:
    /** The sample's mono source of this choice, decoded now unless it is the
        one kept; null when it cannot be kept (see DecodedMono::decode). */
    std::shared_ptr<const DecodedMono> monoOf (const std::shared_ptr<const LoadedSample>&, ConversionOptions::MonoSource);

    /** What the plan converts of the mono source with the options, resampled
        now unless it is the cut kept; null when it cannot be kept (see
        ConvertedMono::convertRegion). */
    std::shared_ptr<const ConvertedMono> cutOf (const std::shared_ptr<const DecodedMono>&, const ConversionPlan&,
                                                const ConversionOptions&);

private:
    std::mutex mutex;
    std::shared_ptr<const DecodedMono> kept, cutFrom;
    std::shared_ptr<const ConvertedMono> cut;
};

/** The conversion that writes an edited sample, as planEditedConversion works it out. */
struct EditedConversion
{
    ConversionPlan plan;

    /** The edits' gain would have carried the peak past full scale, and was
        lowered to the largest that does not. */
    bool gainLimited = false;
};

/** The conversion that writes the sample with its edits and the options.
    Normalising takes the peak of the cut region's mono source, measured as
    loading measures the whole sample (the first channel taking the first
    two channels' peak, as it always has); a region that is the whole sample,
    or edits that normalise on the whole source, take the sample's own gain,
    so that its normalising is what it is without edits (and the limit of
    the edits' gain keeps the whole source's peak within full scale). Reads the cut region once for its peak when it is not the
    whole sample, or, given the sample's DecodedMono of the options' choice,
    only the frames around the region's whole blocks; none when it cannot be
    read. Any thread. */
std::optional<EditedConversion> planEditedConversion (const LoadedSample&, const SampleEdits&, const ConversionOptions&,
                                                      const DecodedMono* kept = nullptr);

/** Where trimming the silence around a sound cuts it, in source frames (end exclusive). */
struct SilenceTrim
{
    juce::int64 startFrame = 0;
    juce::int64 endFrame = 0;
};

/** The default threshold of findSilenceTrim: 50 dB below the peak. */
constexpr double defaultSilenceThresholdDb = 50.0;

/** Where to cut the silence before and after the sound: from the last zero
    crossing before the first frame that reaches the threshold, to the first
    zero crossing after the last frame that does. The threshold lies
    thresholdDbBelowPeak under the peak of the mono source that the options
    export (the first channel's own peak for the first channel); a frame
    whose neighbours' signs differ, or that follows a zero, starts after a
    crossing. None when nothing is to be cut: a sample that never reaches the
    threshold (silence) or whose sound fills it whole. Decodes the sample
    once, block by block; none too when it cannot be read. Any thread. */
std::optional<SilenceTrim> findSilenceTrim (const LoadedSample&, double thresholdDbBelowPeak, const ConversionOptions&);

} // namespace Vesk
