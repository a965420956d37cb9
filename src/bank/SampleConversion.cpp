#include "SampleConversion.h"

namespace Vesk
{

namespace
{
    // Frames written per block: long enough that reading, resampling and
    // writing run in bulk, short enough that memory stays small and fixed.
    constexpr int outputBlockFrames = 16384;

    /** Source frames that can be consumed while producing numOutputFrames.
        The interpolator's position starts below 1 + ratio and moves by ratio
        per output frame, so it takes fewer than 1 + numOutputFrames * ratio
        frames; one more frame covers rounding in its position arithmetic. */
    int sourceFramesNeededFor (int numOutputFrames, float ratio)
    {
        return (int) std::ceil ((double) numOutputFrames * (double) ratio) + 2;
    }

    /** Hands the interpolator the first channel of the reader's source, block
        after block, and silence once the source has no more frames. */
    class SourceFeed
    {
    public:
        SourceFeed (juce::AudioFormatReader& sourceReader, int capacity)
            : reader (sourceReader), buffer (1, capacity)
        {
        }

        /** Tops the buffered frames up to numFrames. Returns false when the
            reader failed; the frames it should have given are then silent. */
        bool fillTo (int numFrames)
        {
            jassert (numFrames <= buffer.getNumSamples());

            const auto wanted = numFrames - numBuffered;

            if (wanted <= 0)
                return true;

            auto* destination = buffer.getWritePointer (0, numBuffered);
            const auto fromSource = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted,
                                                        reader.lengthInSamples - readPosition);
            auto ok = true;

            if (fromSource > 0)
            {
                ok = reader.read (&destination, 1, readPosition, fromSource);

                if (! ok)
                    juce::FloatVectorOperations::clear (destination, fromSource);

                readPosition += fromSource;
            }

            juce::FloatVectorOperations::clear (destination + fromSource, wanted - fromSource);
            numBuffered = numFrames;
            return ok;
        }

        const float* data() const    { return buffer.getReadPointer (0); }
        int size() const             { return numBuffered; }

        /** Drops the frames that the interpolator has taken; the rest moves to the front. */
        void consume (int numFrames)
        {
            jassert (numFrames <= numBuffered);
            numBuffered -= numFrames;
            auto* frames = buffer.getWritePointer (0);
            std::memmove (frames, frames + numFrames, (size_t) numBuffered * sizeof (float));
        }

    private:
        juce::AudioFormatReader& reader;
        juce::AudioBuffer<float> buffer;
        juce::int64 readPosition = 0;
        int numBuffered = 0;
    };

    bool hasFailed (juce::OutputStream& stream)
    {
        auto* file = dynamic_cast<juce::FileOutputStream*> (&stream);
        return file != nullptr && file->getStatus().failed();
    }

    /** A new, empty file at target; null when it cannot be made. */
    std::unique_ptr<juce::OutputStream> createTargetStream (const juce::File& target)
    {
        // A stream opened on an existing file would append to it.
        if (! target.deleteFile())
            return {};

        return std::unique_ptr<juce::OutputStream> (target.createOutputStream());
    }

    /** Writes a module sample file into a stream, which it deletes when done. */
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
}

ResamplingPlan planResampling (juce::int64 numSourceFrames, double sourceRate)
{
    jassert (sourceRate > 0.0);

    ResamplingPlan plan;
    plan.ratio = (float) (sourceRate / ModuleFormat::sampleRate);
    plan.numOutputFrames = (juce::int64) ((float) numSourceFrames / plan.ratio);
    return plan;
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, const juce::File& target)
{
    return writeModuleSample (reader, sourceRate, gain, metadata, createTargetStream (target));
}

bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream)
{
    ModuleFileWriter file (std::move (stream), metadata);

    if (! file.isOpen())
        return false;

    const auto plan = planResampling (reader.lengthInSamples, sourceRate);
    SourceFeed feed (reader, sourceFramesNeededFor (outputBlockFrames, plan.ratio));
    juce::AudioBuffer<float> block (1, outputBlockFrames);
    juce::LagrangeInterpolator interpolator;
    auto ok = true;

    for (juce::int64 written = 0; written < plan.numOutputFrames;)
    {
        const auto numFrames = (int) juce::jmin ((juce::int64) outputBlockFrames, plan.numOutputFrames - written);

        ok = feed.fillTo (sourceFramesNeededFor (numFrames, plan.ratio)) && ok;

        // The feed always holds enough frames; passing its size keeps the
        // interpolator inside them should that ever not be so.
        const auto used = interpolator.process ((double) plan.ratio, feed.data(), block.getWritePointer (0),
                                                numFrames, feed.size(), 0);
        feed.consume (used);

        block.applyGain (0, 0, numFrames, gain);
        ok = file.frames().writeFromAudioSampleBuffer (block, 0, numFrames) && ok;
        written += numFrames;
    }

    return file.close() && ok;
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
