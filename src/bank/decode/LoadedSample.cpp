#include "bank/decode/LoadedSample.h"

#include "bank/convert/MonoSignal.h"
#include "bank/convert/SampleConversion.h"
#include "bank/format/ModuleFormat.h"
#include "bank/format/SndfileAudioFormat.h"
#include "bank/sample/SampleName.h"

namespace Vesk
{

namespace
{
    using Reason = LoadFailure::Reason;

    // Reads go straight into the decoded frames that a load keeps.
    constexpr int scanBlockFrames = DecodedFrames::framesPerRead;

    /** Room left for the header and metadata chunks in front of the data. */
    constexpr juce::int64 headerAllowance = 1 << 20;
    constexpr juce::int64 maxOutputFrames = (LoadLimits::maxExportBytes - headerAllowance) / ModuleFormat::bytesPerFrame;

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
        return (juce::int64) ((double) maxOutputFrames * sourceRate / ModuleFormat::sampleRate) + 1;
    }

    /** A block of every channel as a reader's float read gives it: a float
        source's own bits, or the integers scaled as AudioFormatReader::read
        scales them. Made once per block for the meter and the converter. */
    class FloatChannels
    {
    public:
        FloatChannels (bool floatingPoint, int numChannels)
            : isFloat (floatingPoint), converted (floatingPoint ? 0 : numChannels, scanBlockFrames)
        {
        }

        const float* const* of (const int* const* channels, int numFrames)
        {
            if (isFloat)
                return reinterpret_cast<const float* const*> (channels);

            for (int c = 0; c < converted.getNumChannels(); ++c)
                juce::FloatVectorOperations::convertFixedToFloat (converted.getWritePointer (c), channels[c],
                                                                  1.0f / (float) 0x7fffffff, numFrames);

            return converted.getArrayOfReadPointers();
        }

    private:
        const bool isFloat;
        juce::AudioBuffer<float> converted;
    };

    /** Levels of the first two channels, taken as JUCE's readMaxLevels takes
        them, so that a sample's gain is what it always was, and of the mean
        of all channels, taken from the very values that the conversion mixes. */
    class PeakMeter
    {
    public:
        PeakMeter (bool floatingPoint, int channelsInSource)
            : isFloat (floatingPoint),
              numChannels (channelsInSource),
              numMeasured (juce::jmin (2, channelsInSource)),
              mix (1, channelsInSource > 1 ? scanBlockFrames : 0)
        {
        }

        /** Whether add needs the block as floats: to mix several channels. */
        bool mixes() const noexcept     { return numChannels > 1; }

        /** Measures a block of every channel, as decoded and as floats (only
            when it mixes), leaving it as it is: it may be the frames that the
            load keeps. */
        void add (const int* const* channels, const float* const* floats, int numFrames)
        {
            for (int c = 0; c < numMeasured; ++c)
            {
                const auto range = isFloat ? juce::FloatVectorOperations::findMinAndMax (reinterpret_cast<const float*> (channels[c]), numFrames)
                                           : toFloat (juce::Range<int>::findMinAndMax (channels[c], numFrames));
                ranges[c] = seenAny ? ranges[c].getUnionWith (range) : range;
            }

            if (mixes())
                addToMix (floats, numFrames);

            seenAny = true;
        }

        /** Largest magnitude of the first two channels. */
        float peak() const              { return juce::jmax (leftPeak(), rightPeak()); }

        float leftPeak() const          { return peakOfChannelTakenBy (MonoSignal::Choice::left); }
        float rightPeak() const         { return peakOfChannelTakenBy (MonoSignal::Choice::right); }
        float mixPeak() const           { return numChannels > 1 ? magnitude (mixRange) : leftPeak(); }

    private:
        static juce::Range<float> toFloat (juce::Range<int> r)
        {
            constexpr auto fullScale = (float) std::numeric_limits<int>::max();
            return { (float) r.getStart() / fullScale, (float) r.getEnd() / fullScale };
        }

        static float magnitude (juce::Range<float> r)
        {
            return juce::jmax (0.0f, r.getEnd(), -r.getStart());
        }

        /** Left and right each take one of the two channels measured. */
        float peakOfChannelTakenBy (MonoSignal::Choice choice) const
        {
            return magnitude (ranges[*MonoSignal::channelOf (choice, numChannels)]);
        }

        void addToMix (const float* const* floats, int numFrames)
        {
            auto* mono = mix.getWritePointer (0);
            MonoSignal::mix (floats, numChannels, mono, numFrames);
            const auto range = juce::FloatVectorOperations::findMinAndMax (mono, numFrames);
            mixRange = seenAny ? mixRange.getUnionWith (range) : range;
        }

        const bool isFloat;
        const int numChannels, numMeasured;
        juce::Range<float> ranges[2];
        juce::AudioBuffer<float> mix;
        juce::Range<float> mixRange;
        bool seenAny = false;
    };

    /** Gives each read of the scan its space: the frames that the load keeps
        while the budget lets them grow, scratch space once it does not, when
        what they took goes back. */
    class FrameKeeper
    {
    public:
        FrameKeeper (const juce::AudioFormatReader& reader, DecodedFramesBudget* budgetToUse)
            : budget (budgetToUse),
              frames (budget != nullptr ? std::make_shared<DecodedFrames> (reader) : nullptr),
              scratch ((size_t) reader.numChannels * scanBlockFrames)
        {
            for (unsigned int c = 0; c < reader.numChannels; ++c)
                scratchChannels.push_back (scratch.get() + (size_t) c * scanBlockFrames);
        }

        ~FrameKeeper()
        {
            drop();
        }

        int* const* spaceForNextRead()
        {
            if (frames != nullptr && frames->isFull() && ! takeChunk())
                drop();

            return frames != nullptr ? frames->spaceForNextRead() : scratchChannels.data();
        }

        void decoded (int numFrames)
        {
            if (frames != nullptr)
                frames->addDecoded (numFrames);
        }

        /** The frames kept, for the sample: their bytes stay taken from the budget. */
        std::shared_ptr<const DecodedFrames> handOver()
        {
            bytesTaken = 0;
            return std::move (frames);
        }

    private:
        DecodedFramesBudget* const budget;
        std::shared_ptr<DecodedFrames> frames;
        juce::HeapBlock<int> scratch;
        std::vector<int*> scratchChannels;
        juce::int64 bytesTaken = 0;

        bool takeChunk()
        {
            constexpr auto bytes = DecodedFrames::bytesPerChunk;

            if (bytesTaken + bytes > budget->getBytesPerSource() || ! budget->take (bytes))
                return false;

            bytesTaken += bytes;
            frames->addChunk();
            return true;
        }

        void drop()
        {
            frames.reset();

            if (budget != nullptr)
                budget->giveBack (bytesTaken);

            bytesTaken = 0;
        }
    };

    struct ScanResult
    {
        std::optional<Reason> failure;
        juce::int64 frames = 0;
        float peak = 0.0f, leftPeak = 0.0f, rightPeak = 0.0f, mixPeak = 0.0f;
    };

    /** Decodes the whole source once: its true length and its peaks, keeping
        the frames as far as the keeper may, or handing them to the converter.
        A header's length is only a hint for the progress; the data decides. */
    ScanResult scan (SndfileReader& reader, const LoadProgress& progress, FrameKeeper& keeper, MonoConverter* converter)
    {
        ScanResult result;
        const auto limit = maxSourceFrames (reader.sampleRate);
        const auto expectedFrames = juce::jmax ((juce::int64) 1, reader.lengthInSamples);
        reader.lengthInSamples = limit + scanBlockFrames;

        const auto numChannels = (int) reader.numChannels;
        PeakMeter meter (reader.usesFloatingPointData, numChannels);
        FloatChannels floats (reader.usesFloatingPointData, numChannels);
        const auto needsFloats = meter.mixes() || converter != nullptr;

        for (;;)
        {
            auto* const* channels = keeper.spaceForNextRead();

            if (! reader.read (channels, numChannels, result.frames, scanBlockFrames, false)
                || reader.hasDecodeError())
            {
                result.failure = Reason::damaged;
                return result;
            }

            const auto decoded = reader.framesDecodedByLastRead();
            keeper.decoded (decoded);
            const auto* const* asFloats = needsFloats ? floats.of (channels, decoded) : nullptr;
            meter.add (channels, asFloats, decoded);

            if (converter != nullptr)
                converter->add (asFloats, decoded);

            result.frames += decoded;

            if (decoded < scanBlockFrames)
                break;

            if (result.frames > limit)
            {
                result.failure = Reason::tooLong;
                return result;
            }

            if (progress && ! progress (juce::jmin (1.0, (double) result.frames / (double) expectedFrames)))
            {
                result.failure = Reason::cancelled;
                return result;
            }
        }

        result.peak = meter.peak();
        result.leftPeak = meter.leftPeak();
        result.rightPeak = meter.rightPeak();
        result.mixPeak = meter.mixPeak();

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
    if (decodedFrames != nullptr)
        return DecodedFrames::createReader (decodedFrames);

    auto opened = SndfileAudioFormat::open (bytes->createStream());

    if (opened.reader == nullptr)
        return {};

    opened.reader->lengthInSamples = lengthInFrames;
    return std::move (opened.reader);
}

juce::int64 LoadedSample::framesWritten (juce::int64 numSourceFrames, bool edited) const
{
    return exportsUnchanged && ! edited ? numSourceFrames : planResampling (numSourceFrames, sourceRate).numOutputFrames;
}

float LoadedSample::gainFor (ConversionOptions::MonoSource mono) const
{
    // The sample's own gain is normalisingGain (peak), the first channel's
    // normalising peak, but for a card's module sample, which readBank sets
    // to unity so that it plays as the module plays it.
    if (mono == ConversionOptions::MonoSource::first)
        return gain;

    return normalisingGain (MonoSignal::normalisingPeakOf (*this, mono));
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
    if (! (peak > 0.0f))
        return 1.0f;

    return (float) (ModuleFormat::peakTarget / (double) peak);
}

SourceHeader readSourceHeader (const juce::File& file)
{
    SourceHeader header;
    const auto bytes = SourceBytes::openFile (file);

    if (bytes == nullptr)
    {
        header.refusal = Reason::cannotOpen;
        return header;
    }

    const auto opened = SndfileAudioFormat::open (bytes->createStream());

    if (opened.reader == nullptr)
    {
        header.refusal = reasonFor (opened.error);
        return header;
    }

    header.refusal = checkFormat (*opened.reader);
    header.sampleRate = opened.reader->sampleRate;
    header.numChannels = (int) opened.reader->numChannels;
    header.claimedFrames = opened.reader->lengthInSamples;
    return header;
}

LoadResult loadSample (const juce::File& file, const LoadProgress& progress, DecodedFramesBudget* budget)
{
    auto bytes = SourceBytes::openFile (file);

    if (bytes == nullptr)
        return failed (file, Reason::cannotOpen);

    return loadSample (std::move (bytes), file, progress, budget);
}

LoadResult loadSample (std::shared_ptr<const SourceBytes> bytes, const juce::File& file, const LoadProgress& progress,
                       DecodedFramesBudget* budget)
{
    auto opened = SndfileAudioFormat::open (bytes->createStream());

    if (opened.reader == nullptr)
        return failed (file, reasonFor (opened.error));

    auto& reader = *opened.reader;

    if (const auto refused = checkFormat (reader))
        return failed (file, *refused);

    const auto keepsConversion = budget != nullptr && budget->getConversionToKeep().has_value();
    FrameKeeper keeper (reader, keepsConversion ? nullptr : budget);
    std::optional<MonoConverter> converter;

    if (keepsConversion)
        converter.emplace (reader, *budget);

    const auto scanned = scan (reader, progress, keeper, converter ? &*converter : nullptr);

    if (scanned.failure)
        return failed (file, *scanned.failure);

    if (converter)
        converter->finish (scanned.frames);

    auto sample = std::make_shared<LoadedSample>();
    sample->file = file;
    sample->bytes = std::move (bytes);
    sample->container = reader.getContainerName();
    sample->encoding = reader.getEncodingName();
    sample->sourceRate = reader.sampleRate;
    sample->numChannels = (int) reader.numChannels;
    sample->lengthInFrames = scanned.frames;
    sample->peak = scanned.peak;
    sample->gain = normalisingGain (scanned.peak);
    sample->leftPeak = scanned.leftPeak;
    sample->rightPeak = scanned.rightPeak;
    sample->mixPeak = scanned.mixPeak;
    sample->metadata = reader.metadataValues;
    sample->derivedName = deriveSampleName (file.getFileName());
    sample->decodedFrames = keeper.handOver();
    sample->convertedMono = converter ? converter->handOver() : nullptr;

    LoadResult result;
    result.sample = std::move (sample);
    return result;
}

} // namespace Vesk
