/*
 * Turns one sample into a mono 16-bit WAV at 44.1 kHz with its edits applied. The audio goes from
 * the mono mix to the cut region, through the resampler into the output buffer, and from there to
 * the file; the separate channels are read for the peak. The order of steps matters: reversing
 * stays inside the cut, the peak is taken at the source rate, and the fades count output frames.
 * Failures to read, delete or write are reported as GoogleTest expectations.
 */
#pragma once

#include "bank/convert/SampleEdits.h"
#include "bank/decode/LoadedSample.h"
#include "ConversionReference.h"

/** A sample's edits written the plain way, beside ConversionReference: the
    whole sample in memory and each step over all of it in turn. The edited
    export is checked against this. */
namespace EditReference
{
    using Mono = Vesk::ConversionOptions::MonoSource;
    using Resampler = Vesk::ConversionOptions::Resampler;

    // A count of 0 gives a peak of 0, the same as silence.
    inline float magnitude (const float* frames, int count)
    {
        auto peak = 0.0f;

        for (int i = 0; i < count; ++i)
            peak = juce::jmax (peak, std::abs (frames[i]));

        return peak;
    }

    /** The edits written the plain way, the whole sample in memory and each
        step over all of it in turn. Returns whether the gain was limited. */
    inline bool writeEditedOnePass (const Vesk::LoadedSample& sample, const Vesk::SampleEdits& edits,
                                    const Vesk::ConversionOptions& options,
                                    const juce::File& target)
    {
        const auto reader = sample.createReader();
        const auto length = (int) sample.lengthInFrames;
        const auto numChannels = (int) reader->numChannels;
        juce::AudioBuffer<float> channels (numChannels, length);
        EXPECT_TRUE (reader->read (channels.getArrayOfWritePointers(), numChannels, 0, length));

        // 1. the cut
        const auto start = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length - 1, edits.startFrame);
        // The end is held at least one frame after the start, so the cut is never empty. With 1000
        // frames and a startFrame of 1200, start becomes 999 and end 1000. The sample itself must
        // hold at least one frame.
        const auto end = (int) juce::jlimit ((juce::int64) start + 1, (juce::int64) length, edits.endFrame.value_or (length));
        const auto count = end - start;
        const auto highQuality = options.resampler == Resampler::highQuality;
        // Zeros after the cut give the resampler room to run past its last frame without meeting
        // audio from beyond the cut. The high-quality one gets 131072 frames, the Lagrange one 8.
        const auto silence = highQuality ? 1 << 17 : 8;
        const auto whole = ConversionReference::readMono (*sample.createReader(), options.mono, 0);
        juce::AudioBuffer<float> region (1, count + silence);
        region.clear();
        region.copyFrom (0, 0, whole, 0, start, count);

        // 2. reverse
        if (edits.reverse)
            std::reverse (region.getWritePointer (0), region.getWritePointer (0) + count);

        // 3. resample
        const auto ratio = (float) (sample.sourceRate / 44100.0);
        // The length is cut down to whole frames: 1000 frames at 96 kHz have a ratio of about
        // 2.177 and give 459, not 459.4.
        const auto numWritten = (int) ((float) count / ratio);
        juce::AudioBuffer<float> output (1, numWritten);

        if (highQuality)
            output.copyFrom (0, 0, ConversionReference::resampleHighQuality (region, sample.sourceRate, numWritten).data(), numWritten);
        else
            juce::LagrangeInterpolator().process ((double) ratio, region.getReadPointer (0), output.getWritePointer (0), numWritten);

        // 4. normalise on the cut region's peak, as loading measures it; 5. the gain, limited
        const auto second = juce::jmin (1, numChannels - 1);
        const auto isWhole = count == length;
        // For Mono::first the peak is the larger of the first two channels' peaks; the other
        // sources measure the mono mix. Both read the unresampled audio, so the resampler's
        // overshoot does not count.
        const auto peak = options.mono == Mono::first
                              ? juce::jmax (magnitude (channels.getReadPointer (0, start), count),
                                            magnitude (channels.getReadPointer (second, start), count))
                              : magnitude (whole.getReadPointer (0, start), count);
        const auto normalising = isWhole ? sample.gainFor (options.mono) : Vesk::normalisingGain (peak);
        const auto wanted = (float) std::pow (10.0, edits.gainDb / 20.0);
        // The largest gain that keeps the normalised peak at 1.0. A peak of 0.25 normalised by 2
        // leaves room for a gain of 2, so +12 dB (3.98) is held to 2. Silence has no limit, which
        // also avoids dividing by zero.
        const auto largest = peak > 0.0f ? 1.0f / (peak * normalising) : wanted;
        output.applyGain (normalising * juce::jmin (wanted, largest));

        // 6. fades, each at most the whole length
        const auto fadeIn = juce::jmin ((juce::int64) numWritten, (juce::int64) std::llround (edits.fadeInMs * 44.1));
        const auto fadeOut = juce::jmin ((juce::int64) numWritten, (juce::int64) std::llround (edits.fadeOutMs * 44.1));
        auto* frames = output.getWritePointer (0);

        for (int i = 0; i < numWritten; ++i)
        {
            auto factor = 1.0f;

            if (i < fadeIn)
                factor *= (float) ((double) i / (double) fadeIn);

            // The last frame gets 0, mirroring the fade in: a fade of 4 frames gives 0.75, 0.5,
            // 0.25, 0. Where the fades overlap their factors multiply, and a fade of 0 frames
            // never reaches its division.
            if (numWritten - i <= fadeOut)
                factor *= (float) ((double) (numWritten - 1 - i) / (double) fadeOut);

            frames[i] *= factor;
        }

        // 7. write
        EXPECT_TRUE (target.deleteFile());
        std::unique_ptr<juce::OutputStream> stream (target.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, juce::AudioChannelSet::mono(),
                                                                              16, sample.metadata, 0));
        EXPECT_NE (writer, nullptr);
        // The writer now owns the stream and deletes it, so the unique_ptr must let go.
        stream.release();

        if (options.isStandard())
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (output, 0, numWritten));
        }
        else
        {
            // The writer takes a list of channel pointers that ends with a null.
            const auto steps = ConversionReference::roundToSteps (frames, numWritten);
            const int* data[] = { steps.data(), nullptr };
            EXPECT_TRUE (writer->write (data, numWritten));
        }

        // A gain that lands exactly on the limit does not count as limited.
        return wanted > largest;
    }
}
