/*
 * Turns a sample's edits into the numbers a conversion follows (a clamped source region, one gain,
 * two fade lengths) and finds the silence around a sound. Scans here go through forEachBlock,
 * which hands on every channel together with the mono signal made of them, so one pass serves both
 * sound and peak. DecodedMono keeps the result of such a scan, and planEditedConversion takes the
 * peaks of a region's whole blocks from it. DecodedMonoKeeper shares one decoded source and one
 * resampled cut between threads under a single mutex; cutOf needs a mono such as monoOf returns.
 */
#include "bank/convert/SampleEdits.h"

#include "bank/convert/MonoSignal.h"
#include "bank/format/ModuleFormat.h"

#include <numeric>

namespace Vesk
{

namespace
{
    using MonoSource = ConversionOptions::MonoSource;

    // Frames of every channel read at a time while scanning: memory stays
    // small and fixed, whatever the length and the number of channels. They
    // are the blocks whose peaks a DecodedMono keeps.
    constexpr int scanBlockFrames = DecodedMono::framesPerBlock;

    constexpr double millisecondsPerSecond = 1000.0;

    /** Reads frames first.. first + count of every channel, block after block,
        handing each block and the mono signal that the choice makes of it to
        the visitor. Returns false when a read failed. */
    template <typename Visitor>
    bool forEachBlock (juce::AudioFormatReader& reader, juce::int64 first, juce::int64 count, MonoSource mono, Visitor&& visit)
    {
        const auto numChannels = (int) reader.numChannels;
        juce::AudioBuffer<float> block (numChannels, scanBlockFrames);
        const auto mixFrames = juce::jlimit ((juce::int64) 0, (juce::int64) scanBlockFrames, count);
        // Only the mix choice gets room of its own, and no more than count needs; for the others
        // mix.data() may be null.
        std::vector<float> mix (mono == MonoSource::mix ? (size_t) mixFrames : 0);

        for (juce::int64 done = 0; done < count;)
        {
            // The last block may be shorter: 10000 frames come as 4096, 4096 and 1808. Visitors
            // must go by n, since the buffer's tail still holds older frames.
            const auto n = (int) juce::jmin ((juce::int64) scanBlockFrames, count - done);

            if (! reader.read (block.getArrayOfWritePointers(), numChannels, first + done, n))
                return false;

            const auto* monoFrames = MonoSignal::framesOf (block.getArrayOfReadPointers(), numChannels, mono, mix.data(), n);
            // The index counts from the source's start, not from first. The next turn overwrites
            // both buffers, so a visitor copies what it wants to keep.
            visit (block, monoFrames, n, first + done);
            done += n;
        }

        return true;
    }

    // Needs all the channels beside the mono signal, because the first-channel choice normalises
    // on the peak of the first two channels. The count is separate as the block may be only partly
    // filled.
    float normalisingPeakOf (const juce::AudioBuffer<float>& block, int count, MonoSource mono, const float* monoFrames)
    {
        return MonoSignal::normalisingPeakOf (block.getArrayOfReadPointers(), block.getNumChannels(), mono, monoFrames, count);
    }

    // Empty means that the read failed, which keeps a failure apart from silence, whose peak is 0.
    std::optional<float> readPeakOf (const LoadedSample& sample, juce::int64 first, juce::int64 count, MonoSource mono)
    {
        // An empty stretch costs no reader, and its 0 changes nothing in a maximum. regionPeakOf
        // relies on this when a region begins or ends on a block boundary.
        if (count <= 0)
            return 0.0f;

        const auto reader = sample.createReader();

        if (reader == nullptr)
            return std::nullopt;

        auto peak = 0.0f;

        if (! forEachBlock (*reader, first, count, mono, [&] (const juce::AudioBuffer<float>& block, const float* monoFrames,
                                                              int n, juce::int64)
                            {
                                peak = juce::jmax (peak, normalisingPeakOf (block, n, mono, monoFrames));
                            }))
            return std::nullopt;

        return peak;
    }

    /** The region's whole blocks take their peaks from what was kept; only
        the frames around them are read. */
    std::optional<float> regionPeakOf (const LoadedSample& sample, juce::int64 first, juce::int64 count, MonoSource mono,
                                       const DecodedMono* kept)
    {
        // The start rounds up to a block and the end rounds down. For frames 5000..15000 that
        // gives block 2 alone (8192..12288), leaving a head of 3192 frames and a tail of 2712 to
        // read.
        const auto firstWhole = (first + scanBlockFrames - 1) / scanBlockFrames;
        const auto endWhole = (first + count) / scanBlockFrames;

        // A region without a whole block is read directly: 5000..8000 gives firstWhole 2 and
        // endWhole 1, and a head up to frame 8192 would run past the region.
        if (kept == nullptr || firstWhole >= endWhole)
            return readPeakOf (sample, first, count, mono);

        const auto head = readPeakOf (sample, first, firstWhole * scanBlockFrames - first, mono);
        const auto tail = readPeakOf (sample, endWhole * scanBlockFrames, first + count - endWhole * scanBlockFrames, mono);

        if (! head || ! tail)
            return std::nullopt;

        return juce::jmax (*head, *tail, kept->peakOfBlocks (firstWhole, endWhole));
    }

    juce::int64 framesOf (double milliseconds, juce::int64 numWritten)
    {
        // Put this way round, the test also turns NaN into no fade.
        if (! (milliseconds > 0.0))
            return 0;

        // Counted in written frames, so a fade lasts as long whatever the source's rate: 10 ms is
        // 441 frames at 44100 Hz.
        const auto frames = std::llround (milliseconds * ModuleFormat::sampleRate / millisecondsPerSecond);
        return juce::jmin ((juce::int64) frames, numWritten);
    }

    /** Whether the frame at index starts after a zero crossing: the signs of
        it and the frame before differ, or the frame before is a zero. */
    bool startsAfterCrossing (float before, float frame)
    {
        // Stepping onto a zero counts as well as leaving one, but staying on zero does not: 0.5,
        // 0, 0, -0.5 has crossings at the second and fourth frames.
        return before * frame <= 0.0f && ! (before == 0.0f && frame == 0.0f);
    }

    /** Follows the mono signal frame by frame and keeps where the trim cuts. */
    class TrimScan
    {
    public:
        explicit TrimScan (float thresholdLevel) : threshold (thresholdLevel) {}

        // Blocks must arrive in order and without gaps from frame 0, because previous carries the
        // last frame of one block into the next.
        void add (const float* frames, int count, juce::int64 firstIndex)
        {
            for (int i = 0; i < count; ++i)
                add (frames[i], firstIndex + i);
        }

        std::optional<SilenceTrim> trim (juce::int64 numFrames) const
        {
            if (! start)
                return std::nullopt;

            // No crossing after the last loud frame means that the sound runs to the sample's end.
            const auto end = endAfterLoud.value_or (numFrames);

            if (*start == 0 && end == numFrames)
                return std::nullopt;

            return SilenceTrim { *start, end };
        }

    private:
        const float threshold;
        float previous = 0.0f;
        // Stays 0 until a crossing is met, so a sound that is loud before any crossing starts at
        // the first frame.
        juce::int64 lastCrossing = 0;
        std::optional<juce::int64> start, endAfterLoud;

        void add (float frame, juce::int64 index)
        {
            // Crossings are handled before loudness, so a loud frame that itself starts after a
            // crossing becomes the start. With threshold 0.1, the frames 0, 0.01, -0.02, 0.5, 0.3,
            // -0.01, 0 give start 3 and end 5.
            const auto crossing = index > 0 && startsAfterCrossing (previous, frame);

            if (crossing)
            {
                lastCrossing = index;

                // Only the first crossing after a loud frame is kept; later ones in the quiet tail
                // do not move it.
                if (start && ! endAfterLoud)
                    endAfterLoud = index;
            }

            if (std::abs (frame) >= threshold)
            {
                if (! start)
                    start = lastCrossing;

                // Still loud, so an end found in a quieter gap, or at this very frame, was too
                // early.
                endAfterLoud.reset();
            }

            previous = frame;
        }
    };
}

//==============================================================================
class DecodedMono::Reader : public juce::AudioFormatReader
{
public:
    explicit Reader (std::shared_ptr<const DecodedMono> keptMono)
        : juce::AudioFormatReader (nullptr, "Decoded mono"), mono (std::move (keptMono))
    {
        sampleRate = mono->sample->sourceRate;
        bitsPerSample = 32;
        // Makes JUCE take what readSamples writes as floats, although the destination pointers are
        // typed int; otherwise it would convert them from integers.
        usesFloatingPointData = true;
        numChannels = 1;
        lengthInSamples = (juce::int64) mono->frames.size();
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Of 4096 frames asked for at 9000 in a source of 10000, 1000 are held and 3096 become
        // silence. A start past the end holds none.
        const auto held = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, lengthInSamples - startSampleInFile);

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* destination = reinterpret_cast<float*> (destChannels[c] + startOffsetInDestBuffer);

            if (held > 0)
                juce::FloatVectorOperations::copy (destination, mono->frames.data() + startSampleInFile, held);

            juce::FloatVectorOperations::clear (destination + held, numSamples - held);
        }

        return true;
    }

private:
    const std::shared_ptr<const DecodedMono> mono;
};

// Sharing ownership of the sample keeps its address from being reused, which lets isOf compare
// pointers.
DecodedMono::DecodedMono (std::shared_ptr<const LoadedSample> sampleToKeep, MonoSource monoSource)
    : sample (std::move (sampleToKeep)), mono (monoSource)
{
}

std::shared_ptr<const DecodedMono> DecodedMono::decode (std::shared_ptr<const LoadedSample> sample, MonoSource mono)
{
    if (sample == nullptr || sample->lengthInFrames > maxFrames)
        return nullptr;

    const auto reader = sample->createReader();

    if (reader == nullptr)
        return nullptr;

    const auto length = sample->lengthInFrames;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<DecodedMono> decoded (new DecodedMono (sample, mono));
    decoded->frames.resize ((size_t) length);
    decoded->blockPeaks.reserve ((size_t) ((length + framesPerBlock - 1) / framesPerBlock));

    // Starting at frame 0 with blocks of framesPerBlock makes entry i of blockPeaks cover the
    // frames from i * framesPerBlock; the final entry may cover fewer.
    const auto read = forEachBlock (*reader, 0, length, mono, [&] (const juce::AudioBuffer<float>& block, const float* monoFrames,
                                                                   int n, juce::int64 first)
    {
        juce::FloatVectorOperations::copy (decoded->frames.data() + first, monoFrames, n);
        decoded->blockPeaks.push_back (normalisingPeakOf (block, n, mono, monoFrames));
    });

    return read ? decoded : nullptr;
}

bool DecodedMono::isOf (const LoadedSample& other, MonoSource monoSource) const noexcept
{
    return sample.get() == &other && mono == monoSource;
}

float DecodedMono::peakOfBlocks (juce::int64 firstBlock, juce::int64 endBlock) const
{
    jassert (0 <= firstBlock && firstBlock <= endBlock && endBlock <= (juce::int64) blockPeaks.size());
    // An empty range gives 0.
    return std::accumulate (blockPeaks.begin() + firstBlock, blockPeaks.begin() + endBlock, 0.0f,
                            [] (float a, float b) { return juce::jmax (a, b); });
}

std::unique_ptr<juce::AudioFormatReader> DecodedMono::createReader (std::shared_ptr<const DecodedMono> mono)
{
    return std::make_unique<Reader> (std::move (mono));
}

// The lock is held through the decoding, so a second caller waits and then finds the result. After
// a failure kept is null, and the next call tries again.
std::shared_ptr<const DecodedMono> DecodedMonoKeeper::monoOf (const std::shared_ptr<const LoadedSample>& sample, MonoSource mono)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (kept == nullptr || ! kept->isOf (*sample, mono))
    {
        // The last one's memory goes before the next is taken.
        kept.reset();
        kept = DecodedMono::decode (sample, mono);
    }

    return kept;
}

// The mono must not be null, as its reader takes the rate from it; check what monoOf returned
// first.
std::shared_ptr<const ConvertedMono> DecodedMonoKeeper::cutOf (const std::shared_ptr<const DecodedMono>& mono,
                                                                const ConversionPlan& plan, const ConversionOptions& options)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // Comparing cutFrom by pointer is sound because it owns the mono it points to, so no other can
    // take that address meanwhile.
    if (cut == nullptr || cutFrom != mono || ! cut->covers (plan) || ! cut->isMadeAs (options))
    {
        // The last one's memory goes before the next is taken.
        cut.reset();
        const auto reader = DecodedMono::createReader (mono);
        cut = ConvertedMono::convertRegion (*reader, reader->sampleRate, plan, options);
        cutFrom = mono;
    }

    return cut;
}

//==============================================================================
bool SampleEdits::isIdentity() const noexcept
{
    return *this == SampleEdits();
}

bool SampleEdits::cutsOrReverses() const noexcept
{
    // An end frame counts even when it equals the sample's length, which is not known here.
    return startFrame != 0 || endFrame.has_value() || reverse;
}

bool SampleEdits::operator== (const SampleEdits& other) const noexcept
{
    // isIdentity rests on this comparison, so a new field left out here would be ignored there
    // too.
    return startFrame == other.startFrame && endFrame == other.endFrame
           && fadeInMs == other.fadeInMs && fadeOutMs == other.fadeOutMs
           && gainDb == other.gainDb && reverse == other.reverse && normaliseOn == other.normaliseOn;
}

juce::String nameOf (SampleEdits::NormaliseOn normaliseOn)
{
    // These names are kept in session files, so changing one affects reading saved sessions.
    switch (normaliseOn)
    {
        case SampleEdits::NormaliseOn::cut:         return "cut";
        case SampleEdits::NormaliseOn::wholeSource: return "source";
    }

    return {};
}

template <>
const std::vector<SampleEdits::NormaliseOn>& allChoices()
{
    static const std::vector<SampleEdits::NormaliseOn> choices { SampleEdits::NormaliseOn::cut,
                                                                 SampleEdits::NormaliseOn::wholeSource };
    return choices;
}

CutRegion cutRegionOf (const SampleEdits& edits, juce::int64 length)
{
    // Clamping the start first leaves room for one frame: with length 100, start 150 and end 20
    // become 99..100. A length of 0 gives 0..0, the one case without a frame.
    const auto start = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length - 1), edits.startFrame);
    const auto end = juce::jlimit (juce::jmin (start + 1, length), length, edits.endFrame.value_or (length));
    return { start, end };
}

bool forEachMonoBlock (const LoadedSample& sample, juce::int64 first, juce::int64 count, MonoSource mono,
                       const std::function<void (const float*, int, juce::int64)>& visit)
{
    const auto reader = sample.createReader();

    if (reader == nullptr)
        return false;

    return forEachBlock (*reader, first, count, mono, [&] (const juce::AudioBuffer<float>&, const float* monoFrames, int n,
                                                           juce::int64 firstIndex)
                         {
                             visit (monoFrames, n, firstIndex);
                         });
}

// Works out the gain from a peak measured on the source, then the fades from the written length.
// Only a region's peak can fail to be read.
std::optional<EditedConversion> planEditedConversion (const LoadedSample& sample, const SampleEdits& edits,
                                                      const ConversionOptions& options, const DecodedMono* kept)
{
    const auto length = sample.lengthInFrames;
    const auto [start, end] = cutRegionOf (edits, length);
    const auto onWholeSource = (start == 0 && end == length) || edits.normaliseOn == SampleEdits::NormaliseOn::wholeSource;

    // A DecodedMono of another sample or choice is ignored, and the region is read from the source
    // instead.
    if (kept != nullptr && ! kept->isOf (sample, options.mono))
        kept = nullptr;

    const auto peak = onWholeSource ? std::optional<float> (MonoSignal::normalisingPeakOf (sample, options.mono))
                                    : regionPeakOf (sample, start, end - start, options.mono, kept);

    if (! peak)
        return std::nullopt;

    const auto normalising = onWholeSource ? sample.gainFor (options.mono) : normalisingGain (*peak);
    // The low floor matters: JUCE returns 0 at or below it, and its default of -100 dB would
    // silence gains that are merely very small.
    const auto wanted = (float) juce::Decibels::decibelsToGain (edits.gainDb, -1000.0);
    // The room left up to full scale after normalising. With peak 0.5 and normalising gain 1.8 it
    // is 1 / 0.9, about 1.11, so +6 dB (about 2) is limited and the plan's gain becomes 2.0.
    // Silence has no limit, which also avoids dividing by zero.
    const auto largest = *peak > 0.0f ? 1.0f / (*peak * normalising) : wanted;

    EditedConversion conversion;
    conversion.gainLimited = wanted > largest;
    conversion.plan.firstSourceFrame = start;
    conversion.plan.numSourceFrames = end - start;
    conversion.plan.reversed = edits.reverse;
    conversion.plan.gain = normalising * juce::jmin (wanted, largest);

    // Fades are clamped to the length after resampling, the one the plan's fade frames refer to.
    const auto numWritten = planResampling (end - start, sample.sourceRate).numOutputFrames;
    conversion.plan.fadeInFrames = framesOf (edits.fadeInMs, numWritten);
    conversion.plan.fadeOutFrames = framesOf (edits.fadeOutMs, numWritten);
    return conversion;
}

std::optional<SilenceTrim> findSilenceTrim (const LoadedSample& sample, double thresholdDbBelowPeak,
                                            const ConversionOptions& options)
{
    // The threshold follows the sound that is written, so the first channel's
    // own peak, not the one it normalises on.
    const auto peak = MonoSignal::peakOf (sample, options.mono);

    // A silent sample would give a threshold of 0, which every frame reaches.
    if (! (peak > 0.0f))
        return std::nullopt;

    // Turned into an amplitude once: 50 dB below a peak of 0.5 is about 0.0016.
    TrimScan scan (peak * (float) juce::Decibels::decibelsToGain (-thresholdDbBelowPeak, -1000.0));

    // The whole source is scanned, as a late loud frame can still move the end.
    if (! forEachMonoBlock (sample, 0, sample.lengthInFrames, options.mono, [&scan] (const float* frames, int n, juce::int64 first)
                            {
                                scan.add (frames, n, first);
                            }))
        return std::nullopt;

    return scan.trim (sample.lengthInFrames);
}

} // namespace Vesk
