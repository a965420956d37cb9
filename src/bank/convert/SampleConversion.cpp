#include "bank/convert/SampleConversion.h"

#include "bank/convert/ConvertedMono.h"
#include "bank/convert/MonoSignal.h"
#include "bank/convert/Resamplers.h"

namespace Vesk
{

namespace
{
    using MonoSource = ConversionOptions::MonoSource;

    // Frames written per block: long enough that reading, resampling and
    // writing run in bulk, short enough that memory stays small and fixed.
    constexpr int outputBlockFrames = 16384;

    // Frames of every channel read at a time to mix them, and source frames
    // handed to the resampler at a time: memory stays fixed whatever the
    // rate and the number of channels.
    constexpr int mixBlockFrames = 4096;
    constexpr int resamplerInputFrames = 8192;

    /** The mono signal that the options pick out of the plan's region of the
        reader's source, backwards when the plan reverses it, followed by
        silence once the region has no more frames. */
    class MonoReader
    {
    public:
        MonoReader (juce::AudioFormatReader& sourceReader, MonoSource monoSource, const ConversionPlan& plan)
            : reader (sourceReader),
              numChannels ((int) sourceReader.numChannels),
              source (monoSource),
              regionStart (plan.firstSourceFrame),
              regionLength (plan.numSourceFrames),
              reversed (plan.reversed),
              channels (source == MonoSource::mix ? numChannels : 0, source == MonoSource::mix ? mixBlockFrames : 0)
        {
        }

        /** Returns false when the reader failed; the frames it should have
            given are then silent. */
        bool read (float* destination, juce::int64 startFrame, int numWanted)
        {
            const auto fromSource = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numWanted,
                                                        regionLength - startFrame);
            auto ok = true;

            if (fromSource > 0)
            {
                ok = readRegion (destination, startFrame, fromSource);

                if (! ok)
                    juce::FloatVectorOperations::clear (destination, fromSource);
            }

            juce::FloatVectorOperations::clear (destination + fromSource, numWanted - fromSource);
            return ok;
        }

    private:
        juce::AudioFormatReader& reader;
        const int numChannels;
        const MonoSource source;
        const juce::int64 regionStart, regionLength;
        const bool reversed;
        juce::AudioBuffer<float> channels;

        /** Backwards, the frames that come next are those just before the ones already read. */
        bool readRegion (float* destination, juce::int64 startFrame, int count)
        {
            if (! reversed)
                return readSource (destination, regionStart + startFrame, count);

            const auto ok = readSource (destination, regionStart + regionLength - startFrame - count, count);
            std::reverse (destination, destination + count);
            return ok;
        }

        bool readSource (float* destination, juce::int64 startFrame, int numFrames)
        {
            if (const auto channel = MonoSignal::channelOf (source, numChannels))
                return readChannel (destination, *channel, startFrame, numFrames);

            return readMix (destination, startFrame, numFrames);
        }

        /** The reader decodes the channels up to this one (the first or the
            second), and keeps only this one. */
        bool readChannel (float* destination, int channel, juce::int64 startFrame, int numFrames)
        {
            float* upToChannel[2] = {};
            upToChannel[channel] = destination;
            return reader.read (upToChannel, channel + 1, startFrame, numFrames);
        }

        bool readMix (float* destination, juce::int64 startFrame, int numFrames)
        {
            auto ok = true;

            for (int done = 0; done < numFrames; done += mixBlockFrames)
            {
                const auto n = juce::jmin (mixBlockFrames, numFrames - done);
                ok = reader.read (channels.getArrayOfWritePointers(), numChannels, startFrame + done, n) && ok;
                MonoSignal::mix (channels.getArrayOfReadPointers(), numChannels, destination + done, n);
            }

            return ok;
        }
    };

    /** Makes the frames that are written, block after block, out of the mono source. */
    class Resampling
    {
    public:
        virtual ~Resampling() = default;

        /** Fills the output with the next numFrames frames. Returns false when
            the source could not be read; silence stands in for it then. */
        virtual bool render (float* output, int numFrames) = 0;
    };

    /** Feeds a resampler the mono source, a block of resamplerInputFrames
        at a time. Either resampler makes the same frames however its input
        is cut into blocks, so this feeding and a load's, block by decoded
        block (see ConvertedMono), make the same frames.

        libsoxr takes its filter's delay out itself: output frame n stands for
        source time n / 44100 s, so a sound starts on the first frame, where
        the Lagrange interpolator is two source frames late. What libsoxr
        holds back at the end (soxr_delay) is pushed out by feeding it the
        silence past the source rather than by ending its input: the frames
        come out the same, and as many as planResampling asks for. */
    class StreamResampling : public Resampling
    {
    public:
        StreamResampling (MonoReader& monoSource, std::unique_ptr<StreamResampler> resamplerToFeed)
            : source (monoSource), resampler (std::move (resamplerToFeed)), input ((size_t) resamplerInputFrames)
        {
        }

        bool render (float* output, int numFrames) override
        {
            auto ok = true;

            for (int made = 0; made < numFrames;)
            {
                if (numPending == 0)
                {
                    ok = source.read (input.data(), readPosition, resamplerInputFrames) && ok;
                    readPosition += resamplerInputFrames;
                    firstPending = 0;
                    numPending = resamplerInputFrames;
                }

                const auto step = resampler->process (input.data() + firstPending, numPending, output + made, numFrames - made);

                if (step.failed)
                {
                    juce::FloatVectorOperations::clear (output + made, numFrames - made);
                    return false;
                }

                firstPending += step.consumed;
                numPending -= step.consumed;
                made += step.produced;
            }

            return ok;
        }

    private:
        MonoReader& source;
        std::unique_ptr<StreamResampler> resampler;
        std::vector<float> input;
        juce::int64 readPosition = 0;
        int firstPending = 0, numPending = 0;
    };

    /** Turns blocks of float frames into 16-bit samples and writes them. */
    class Quantiser
    {
    public:
        Quantiser (juce::AudioFormatWriter& writerToUse, const ConversionOptions& options)
            : writer (writerToUse),
              byJucesWriter (options.isStandard()),
              dithered (options.dither == ConversionOptions::Dither::tpdf),
              noise ((juce::int64) options.ditherSeed),
              steps (byJucesWriter ? 0 : outputBlockFrames)
        {
        }

        bool write (const juce::AudioBuffer<float>& block, int numFrames)
        {
            if (byJucesWriter)
                return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

            const auto* frames = block.getReadPointer (0);

            for (int i = 0; i < numFrames; ++i)
                steps[(size_t) i] = toLeftJustified (nearestStep (frames[i] * stepsPerUnit + (dithered ? nextDither() : 0.0f)));

            const int* channels[] = { steps.data(), nullptr };
            return writer.write (channels, numFrames);
        }

    private:
        static constexpr float stepsPerUnit = 32768.0f;

        juce::AudioFormatWriter& writer;
        const bool byJucesWriter, dithered;
        juce::Random noise;
        std::vector<int> steps;

        /** Triangular between -1 and +1 step: the difference of two uniform values. */
        float nextDither()
        {
            return noise.nextFloat() - noise.nextFloat();
        }

        static int nearestStep (float value)
        {
            return (int) juce::jlimit (-32768.0f, 32767.0f, std::floor (value + 0.5f));
        }

        /** The writer takes 32-bit integers and keeps their top 16 bits. */
        static int toLeftJustified (int step)
        {
            return step * 65536;
        }
    };

    /** Fades the frames of a block that starts at written frame firstIndex. */
    void applyFades (float* frames, juce::int64 firstIndex, int numFrames, juce::int64 numWritten, const ConversionPlan& plan)
    {
        if (plan.fadeInFrames <= 0 && plan.fadeOutFrames <= 0)
            return;

        for (int i = 0; i < numFrames; ++i)
            frames[i] *= fadeFactor (firstIndex + i, numWritten, plan.fadeInFrames, plan.fadeOutFrames);
    }

    bool hasFailed (juce::OutputStream& stream)
    {
        auto* file = dynamic_cast<juce::FileOutputStream*> (&stream);
        return file != nullptr && file->getStatus().failed();
    }

    std::unique_ptr<juce::OutputStream> createTargetStream (const juce::File& target)
    {
        // A stream opened on an existing file would append to it.
        if (! target.deleteFile())
            return {};

        return std::unique_ptr<juce::OutputStream> (target.createOutputStream());
    }

    /** The frames that a ConvertedMono holds, as they were made while loading. */
    class KeptResampling : public Resampling
    {
    public:
        explicit KeptResampling (const ConvertedMono& convertedMono) : converted (convertedMono) {}

        bool render (float* output, int numFrames) override
        {
            converted.read (position, output, numFrames);
            position += numFrames;
            return true;
        }

    private:
        const ConvertedMono& converted;
        juce::int64 position = 0;
    };

    /** A module sample file being written: JUCE's WAV writer, mono, 16-bit,
        44100 Hz, with the metadata, over the stream. */
    class ModuleFileWriter
    {
    public:
        ModuleFileWriter (std::unique_ptr<juce::OutputStream> streamToUse, const juce::StringPairArray& metadata)
            : output (streamToUse.get())
        {
            if (output == nullptr)
                return;

            juce::WavAudioFormat wav;
            writer.reset (wav.createWriterFor (output, ModuleFormat::sampleRate, juce::AudioChannelSet::mono(),
                                               ModuleFormat::bitsPerSample, metadata, 0));

            if (writer != nullptr)
                streamToUse.release();
        }

        bool isOpen() const noexcept                { return writer != nullptr; }
        juce::AudioFormatWriter& frames() const     { return *writer; }

        /** Ends the file; whether everything written reached the stream. */
        bool close()
        {
            // Flushing while the writer still owns the stream lets a full disk
            // or a failed write show in the stream's status.
            const auto ok = writer->flush() && ! hasFailed (*output);
            writer.reset();
            return ok;
        }

    private:
        juce::OutputStream* output;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };

    /** Renders numOutputFrames of the resampling block after block, handing
        each block, the index of its first frame and its length to the
        visitor, which says whether it went well. Every conversion renders
        these same blocks, so that a resampler is always fed alike. False
        when a render or a visit failed. */
    template <typename Visitor>
    bool forEachRenderedBlock (Resampling& resampling, juce::int64 numOutputFrames, Visitor&& visit)
    {
        juce::AudioBuffer<float> block (1, outputBlockFrames);
        auto ok = true;

        for (juce::int64 made = 0; made < numOutputFrames;)
        {
            const auto numFrames = (int) juce::jmin ((juce::int64) outputBlockFrames, numOutputFrames - made);
            ok = resampling.render (block.getWritePointer (0), numFrames) && ok;
            ok = visit (block, made, numFrames) && ok;
            made += numFrames;
        }

        return ok;
    }

    /** Hands the resampling of the plan's region of the reader's source, with
        the options' choices, and the number of frames it makes, to use;
        false when no resampler could be made, else what use returns. */
    template <typename Use>
    bool withResampling (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& conversion,
                         const ConversionOptions& options, Use&& use)
    {
        auto resampler = createResampler (options.resampler, sourceRate);

        if (resampler == nullptr)
            return false;

        MonoReader source (reader, options.mono, conversion);
        StreamResampling resampling (source, std::move (resampler));
        return use (resampling, planResampling (conversion.numSourceFrames, sourceRate).numOutputFrames);
    }

    /** Writes numOutputFrames of the resampling's frames, with the plan's gain and fades. */
    bool writeResampled (Resampling& resampling, juce::int64 numOutputFrames, const ConversionPlan& conversion,
                         const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream,
                         const ConversionOptions& options)
    {
        ModuleFileWriter file (std::move (stream), metadata);

        if (! file.isOpen())
            return false;

        Quantiser quantiser (file.frames(), options);

        const auto ok = forEachRenderedBlock (resampling, numOutputFrames, [&] (juce::AudioBuffer<float>& block, juce::int64 written, int numFrames)
        {
            block.applyGain (0, 0, numFrames, conversion.gain);
            applyFades (block.getWritePointer (0), written, numFrames, numOutputFrames, conversion);
            return quantiser.write (block, numFrames);
        });

        return file.close() && ok;
    }
}

ConversionPlan ConversionPlan::wholeSource (juce::int64 numSourceFrames, float gain)
{
    ConversionPlan plan;
    plan.numSourceFrames = numSourceFrames;
    plan.gain = gain;
    return plan;
}

float fadeFactor (juce::int64 index, juce::int64 numFrames, juce::int64 fadeInFrames, juce::int64 fadeOutFrames)
{
    auto factor = 1.0f;

    if (index < fadeInFrames)
        factor *= (float) ((double) index / (double) fadeInFrames);

    if (numFrames - index <= fadeOutFrames)
        factor *= (float) ((double) (numFrames - 1 - index) / (double) fadeOutFrames);

    return factor;
}

ResamplingPlan planResampling (juce::int64 numSourceFrames, double sourceRate)
{
    jassert (sourceRate > 0.0);

    ResamplingPlan plan;
    plan.ratio = (float) (sourceRate / ModuleFormat::sampleRate);
    plan.numOutputFrames = (juce::int64) ((float) numSourceFrames / plan.ratio);
    return plan;
}

std::unique_ptr<StreamResampler> createResampler (ConversionOptions::Resampler kind, double sourceRate)
{
    // The high-quality resampler is libsoxr's linear-phase "very high quality"
    // filter, which keeps what lies below 20 kHz and rejects what would fold
    // back from above 22.05 kHz; the standard one is JUCE's Lagrange
    // interpolator at the plan's single-precision ratio, without a low-pass
    // filter, as the module's sample files have always been made.
    if (kind == ConversionOptions::Resampler::highQuality)
        return SoxrResampler::create (sourceRate);

    return std::make_unique<LagrangeResampler> (planResampling (0, sourceRate).ratio);
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, const juce::File& target,
                        const ConversionOptions& options)
{
    return writeModuleSample (reader, sourceRate, gain, metadata, createTargetStream (target), options);
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& plan,
                        const juce::StringPairArray& metadata, const juce::File& target,
                        const ConversionOptions& options)
{
    return writeModuleSample (reader, sourceRate, plan, metadata, createTargetStream (target), options);
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream,
                        const ConversionOptions& options)
{
    return writeModuleSample (reader, sourceRate, ConversionPlan::wholeSource (reader.lengthInSamples, gain),
                              metadata, std::move (stream), options);
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& conversion,
                        const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream,
                        const ConversionOptions& options)
{
    return withResampling (reader, sourceRate, conversion, options, [&] (Resampling& resampling, juce::int64 numOutputFrames)
    {
        return writeResampled (resampling, numOutputFrames, conversion, metadata, std::move (stream), options);
    });
}

bool forEachResampledBlock (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& conversion,
                            const ConversionOptions& options, const std::function<void (const float*, int)>& visit)
{
    return withResampling (reader, sourceRate, conversion, options, [&] (Resampling& resampling, juce::int64 numOutputFrames)
    {
        return forEachRenderedBlock (resampling, numOutputFrames, [&] (juce::AudioBuffer<float>& block, juce::int64, int numFrames)
        {
            visit (block.getReadPointer (0), numFrames);
            return true;
        });
    });
}

bool writeModuleSample (const ConvertedMono& converted, const ConversionPlan& conversion,
                        const juce::StringPairArray& metadata, const juce::File& target, const ConversionOptions& options)
{
    jassert (converted.isMadeAs (options) && converted.covers (conversion));

    KeptResampling kept (converted);
    return writeResampled (kept, converted.getNumFrames(), conversion, metadata, createTargetStream (target), options);
}

bool copyModuleFrames (juce::AudioFormatReader& reader, const juce::StringPairArray& metadata, const juce::File& target)
{
    jassert (reader.numChannels == 1 && reader.bitsPerSample == ModuleFormat::bitsPerSample
             && ! reader.usesFloatingPointData);

    ModuleFileWriter file (createTargetStream (target), metadata);

    if (! file.isOpen())
        return false;

    // Integer frames pass through as they were read: 16 bits left-justified
    // in 32, which the writer shifts back.
    juce::HeapBlock<int> block (outputBlockFrames);
    int* channels[] = { block.get(), nullptr };
    auto ok = true;

    for (juce::int64 position = 0; position < reader.lengthInSamples;)
    {
        const auto numFrames = (int) juce::jmin ((juce::int64) outputBlockFrames, reader.lengthInSamples - position);

        ok = reader.read (channels, 1, position, numFrames, false) && ok;
        ok = file.frames().write (const_cast<const int**> (channels), numFrames) && ok;
        position += numFrames;
    }

    return file.close() && ok;
}

} // namespace Vesk
