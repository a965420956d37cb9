/*
 * Decides whether a source can be loaded and measures it. The loadSample that takes a file opens
 * its bytes and passes them to the other one, which opens a reader on them, has checkFormat refuse
 * unusable channel counts and rates, then lets scan decode everything through a PeakMeter. The
 * first refusal ends the load and comes back as the result's reason. A loaded sample keeps the
 * source bytes rather than decoded frames, so createReader opens a new reader on them and gives it
 * the measured length.
 */
#include "LoadedSample.h"

#include "ModuleFormat.h"
#include "SampleConversion.h"
#include "SampleName.h"
#include "SndfileAudioFormat.h"

namespace Vesk
{

namespace
{
    using Reason = LoadFailure::Reason;

    constexpr int scanBlockFrames = 16384;

    /** Room left for the header and metadata chunks in front of the data. */
    constexpr juce::int64 headerAllowance = 1 << 20;
    // The bytes left after the header allowance, divided by the bytes of one mono output frame.
    constexpr juce::int64 maxOutputFrames = (LoadLimits::maxExportBytes - headerAllowance) / (ModuleFormat::bitsPerSample / 8);

    Reason reasonFor (SndfileOpenError error)
    {
        switch (error)
        {
            case SndfileOpenError::unsupportedEncoding:  return Reason::unsupportedEncoding;
            case SndfileOpenError::damaged:              return Reason::damaged;
            case SndfileOpenError::notAudio:
            case SndfileOpenError::none:                 break;
        }

        return Reason::notAudio;
    }

    std::optional<Reason> checkFormat (const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels == 0)
            return Reason::damaged;

        if (reader.numChannels > (unsigned int) LoadLimits::maxChannels)
            return Reason::tooManyChannels;

        // Written this way round so that a NaN rate is out of range too.
        if (! (reader.sampleRate >= LoadLimits::minSampleRate && reader.sampleRate <= LoadLimits::maxSampleRate))
            return Reason::sampleRateOutOfRange;

        return {};
    }

    /** The most source frames at this rate whose export still fits a WAV file. */
    juce::int64 maxSourceFrames (double sourceRate)
    {
        // The inverse of the resampling ratio: at 88200 Hz, twice the module's 44100, a source may
        // have twice maxOutputFrames. The extra frame makes up for the cast's rounding down. This
        // is only the bound at which scan gives up early; planResampling decides exactly once the
        // length is known.
        return (juce::int64) ((double) maxOutputFrames * sourceRate / ModuleFormat::sampleRate) + 1;
    }

    /** Levels of the first two channels, taken as JUCE's readMaxLevels takes
        them, so that a sample's gain is what it always was. */
    class PeakMeter
    {
    public:
        PeakMeter (bool floatingPoint, int channelsInSource)
            : isFloat (floatingPoint), numMeasured (juce::jmin (2, channelsInSource))
        {
        }

        int channelsToRead() const noexcept   { return numMeasured; }

        void add (const int* const* channels, int numFrames)
        {
            for (int c = 0; c < numMeasured; ++c)
            {
                // A floating-point reader puts float bits into the int buffers, hence the cast;
                // otherwise the values are integers that use the full 32-bit range.
                const auto range = isFloat ? juce::FloatVectorOperations::findMinAndMax (reinterpret_cast<const float*> (channels[c]), numFrames)
                                           : toFloat (juce::Range<int>::findMinAndMax (channels[c], numFrames));
                // The first block sets the range and later ones widen it. A source whose length is
                // a multiple of scanBlockFrames ends with a block of no frames, whose range of 0
                // to 0 cannot raise the peak.
                ranges[c] = seenAny ? ranges[c].getUnionWith (range) : range;
            }

            seenAny = true;
        }

        float peak() const
        {
            auto largest = 0.0f;

            // The lowest value counts by its size: a range of -0.8 to 0.5 gives 0.8. Starting from
            // zero, silence gives 0.
            for (int c = 0; c < numMeasured; ++c)
                largest = juce::jmax (largest, ranges[c].getEnd(), -ranges[c].getStart());

            return largest;
        }

    private:
        static juce::Range<float> toFloat (juce::Range<int> r)
        {
            // As a float, the largest int rounds up to 2^31, so the most negative int maps to
            // exactly -1.
            constexpr auto fullScale = (float) std::numeric_limits<int>::max();
            return { (float) r.getStart() / fullScale, (float) r.getEnd() / fullScale };
        }

        const bool isFloat;
        const int numMeasured;
        juce::Range<float> ranges[2];
        bool seenAny = false;
    };

    struct ScanResult
    {
        std::optional<Reason> failure;
        juce::int64 frames = 0;
        float peak = 0.0f;
    };

    /** Decodes the whole source once: its true length and its peak. A header's
        length is only a hint for the progress; the data decides. */
    ScanResult scan (SndfileReader& reader, const LoadProgress& progress)
    {
        ScanResult result;
        const auto limit = maxSourceFrames (reader.sampleRate);
        // At least 1, because the progress divides by it and a header may state no length.
        const auto expectedFrames = juce::jmax ((juce::int64) 1, reader.lengthInSamples);
        // Replaces the header's length, which may be too short, with one that covers every read
        // below: the loop goes on only while the frames so far are within limit, so no read ends
        // beyond limit plus one block. The reader's length is therefore no measure of the source
        // after this.
        reader.lengthInSamples = limit + scanBlockFrames;

        PeakMeter meter (reader.usesFloatingPointData, (int) reader.numChannels);
        juce::HeapBlock<int> space ((size_t) meter.channelsToRead() * scanBlockFrames);
        // For a mono source the second pointer lies just past the allocation; it is not used, as
        // channelsToRead is then 1.
        int* channels[2] = { space.get(), space.get() + scanBlockFrames };

        for (;;)
        {
            // Either sign of failure refuses the whole source; frames decoded before it are not
            // kept.
            if (! reader.read (channels, meter.channelsToRead(), result.frames, scanBlockFrames, false)
                || reader.hasDecodeError())
            {
                result.failure = Reason::damaged;
                return result;
            }

            const auto decoded = reader.framesDecodedByLastRead();
            // Only the decoded frames are measured, since the rest of a short block is not part of
            // the source.
            meter.add (channels, decoded);
            result.frames += decoded;

            // A short block marks the end. Leaving here, before the progress call, means that a
            // source of less than one block makes no such call and cannot be cancelled.
            if (decoded < scanBlockFrames)
                break;

            // Stops a source that is far too long without decoding the rest of it.
            if (result.frames > limit)
            {
                result.failure = Reason::tooLong;
                return result;
            }

            // The fraction is capped because the data may run past the header's length. An empty
            // progress function is allowed; one that returns false cancels.
            if (progress && ! progress (juce::jmin (1.0, (double) result.frames / (double) expectedFrames)))
            {
                result.failure = Reason::cancelled;
                return result;
            }
        }

        result.peak = meter.peak();

        // Decoding can succeed and still yield nothing. The length check is repeated here with the
        // plan's own rounding, as the last block may have crossed the limit.
        if (result.frames == 0)
            result.failure = Reason::noAudio;
        else if (planResampling (result.frames, reader.sampleRate).numOutputFrames > maxOutputFrames)
            result.failure = Reason::tooLong;

        return result;
    }

    LoadResult failed (const juce::File& file, Reason reason)
    {
        LoadResult result;
        result.failure = { file, reason };
        return result;
    }
}

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> LoadedSample::createReader() const
{
    auto opened = SndfileAudioFormat::open (bytes->createStream());

    if (opened.reader == nullptr)
        return {};

    // The length that scan measured, so that readers end where the data did and not where the
    // header says.
    opened.reader->lengthInSamples = lengthInFrames;
    return std::move (opened.reader);
}

juce::String LoadFailure::describeReason() const
{
    switch (reason)
    {
        case Reason::cannotOpen:            return "cannot be opened";
        case Reason::notAudio:              return "not an audio file";
        case Reason::unsupportedEncoding:   return "unsupported encoding";
        case Reason::tooManyChannels:       return "too many channels";
        case Reason::sampleRateOutOfRange:  return "sample rate out of range";
        case Reason::noAudio:               return "no audio";
        case Reason::damaged:               return "damaged";
        case Reason::tooLong:               return "too long";
        case Reason::cancelled:             return "cancelled";
    }

    return {};
}

float normalisingGain (float peak)
{
    // Silence has no level to raise, and the negated test also catches a NaN peak; both keep their
    // level.
    if (! (peak > 0.0f))
        return 1.0f;

    return (float) (ModuleFormat::peakTarget / (double) peak);
}

LoadResult loadSample (const juce::File& file, const LoadProgress& progress)
{
    auto bytes = SourceBytes::openFile (file);

    if (bytes == nullptr)
        return failed (file, Reason::cannotOpen);

    return loadSample (std::move (bytes), file, progress);
}

LoadResult loadSample (std::shared_ptr<const SourceBytes> bytes, const juce::File& file, const LoadProgress& progress)
{
    auto opened = SndfileAudioFormat::open (bytes->createStream());

    if (opened.reader == nullptr)
        return failed (file, reasonFor (opened.error));

    auto& reader = *opened.reader;

    // Must come before scan, which computes its frame limit from the sample rate.
    if (const auto refused = checkFormat (reader))
        return failed (file, *refused);

    const auto scanned = scan (reader, progress);

    if (scanned.failure)
        return failed (file, *scanned.failure);

    auto sample = std::make_shared<LoadedSample>();
    sample->file = file;
    sample->bytes = std::move (bytes);
    sample->container = reader.getContainerName();
    sample->encoding = reader.getEncodingName();
    sample->sourceRate = reader.sampleRate;
    sample->numChannels = (int) reader.numChannels;
    // Taken from the scan, as reader.lengthInSamples now holds the scan's own limit.
    sample->lengthInFrames = scanned.frames;
    sample->peak = scanned.peak;
    sample->gain = normalisingGain (scanned.peak);
    sample->metadata = reader.metadataValues;
    sample->derivedName = deriveSampleName (file.getFileName());

    LoadResult result;
    result.sample = std::move (sample);
    return result;
}

} // namespace Vesk
