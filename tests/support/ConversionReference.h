#pragma once

#include "bank/convert/ConversionOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <soxr.h>

/** What a module sample is, written the plain way: the whole source read at
    once, one resampler pass over it, the gain over the whole output, and
    one write. The input is followed by silence, which is what the resampler
    must hear past the source's end. The conversion is checked against this. */
namespace ConversionReference
{
    using MonoSource = Vesk::ConversionOptions::MonoSource;

    /** The whole mono signal that the choice picks, followed by silence. */
    inline juce::AudioBuffer<float> readMono (juce::AudioFormatReader& reader, MonoSource mono, int silenceAfterSource)
    {
        const auto n = (int) reader.lengthInSamples;
        const auto numChannels = (int) reader.numChannels;
        juce::AudioBuffer<float> channels (numChannels, n);
        EXPECT_TRUE (reader.read (channels.getArrayOfWritePointers(), numChannels, 0, n));

        juce::AudioBuffer<float> signal (1, n + silenceAfterSource);
        signal.clear();
        auto* out = signal.getWritePointer (0);

        for (int i = 0; i < n; ++i)
        {
            switch (mono)
            {
                case MonoSource::first:
                case MonoSource::left:  out[i] = channels.getSample (0, i); break;
                case MonoSource::right: out[i] = channels.getSample (juce::jmin (1, numChannels - 1), i); break;
                case MonoSource::mix:
                    out[i] = channels.getSample (0, i);

                    for (int c = 1; c < numChannels; ++c)
                        out[i] += channels.getSample (c, i);

                    out[i] *= 1.0f / (float) numChannels;
                    break;
            }
        }

        return signal;
    }

    /** One libsoxr "very high quality" pass over the whole signal, which must
        end in enough silence to push out count frames. */
    inline std::vector<float> resampleHighQuality (const juce::AudioBuffer<float>& signal, double sourceRate, int count)
    {
        const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        const auto runtime = soxr_runtime_spec (1);
        soxr_error_t error = nullptr;
        auto* soxr = soxr_create (sourceRate, 44100.0, 1, &error, &io, &quality, &runtime);
        EXPECT_EQ (error, nullptr);

        // One stream over the whole signal, whose output has room for every
        // frame. It is handed the signal in large pieces: given all of it at
        // once, libsoxr moves its input along so often that it takes minutes
        // under AddressSanitizer.
        constexpr size_t piece = 1 << 16;
        std::vector<float> output ((size_t) count);
        size_t consumed = 0, produced = 0;

        while (produced < output.size() && consumed < (size_t) signal.getNumSamples())
        {
            size_t used = 0, made = 0;
            soxr_process (soxr, signal.getReadPointer (0) + consumed, juce::jmin (piece, (size_t) signal.getNumSamples() - consumed), &used,
                          output.data() + produced, output.size() - produced, &made);
            consumed += used;
            produced += made;
        }

        soxr_delete (soxr);
        EXPECT_EQ (produced, output.size());
        return output;
    }

    /** The written frames as 16-bit samples: rounded to the nearest step,
        scaled to the top of the 32-bit integers that JUCE's writer takes. */
    inline std::vector<int> roundToSteps (const float* frames, int count)
    {
        std::vector<int> steps ((size_t) count);

        for (int i = 0; i < count; ++i)
            steps[(size_t) i] = 65536 * (int) juce::jlimit (-32768.0f, 32767.0f, std::floor (frames[i] * 32768.0f + 0.5f));

        return steps;
    }

    /** Converts with the options, any but dither, in one pass. */
    inline void writeOnePass (juce::AudioFormatReader& reader, double sourceRate, float gain,
                              const juce::StringPairArray& metadata, const juce::File& target,
                              const Vesk::ConversionOptions& options)
    {
        ASSERT_EQ (options.dither, Vesk::ConversionOptions::Dither::none);

        const auto highQuality = options.resampler == Vesk::ConversionOptions::Resampler::highQuality;
        const auto n = (int) reader.lengthInSamples;
        const auto ratio = (float) (sourceRate / 44100.0);
        const auto count = (int) ((float) n / ratio);
        const auto input = readMono (reader, options.mono, highQuality ? 1 << 17 : 8);

        juce::AudioBuffer<float> output (1, juce::jmax (count, 1));

        if (count > 0 && highQuality)
            output.copyFrom (0, 0, resampleHighQuality (input, sourceRate, count).data(), count);
        else if (count > 0)
            juce::LagrangeInterpolator().process ((double) ratio, input.getReadPointer (0), output.getWritePointer (0), count);

        output.applyGain (gain);

        ASSERT_TRUE (target.deleteFile());
        std::unique_ptr<juce::OutputStream> stream (target.createOutputStream());
        ASSERT_NE (stream, nullptr);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0,
                                                                              juce::AudioChannelSet::mono(),
                                                                              16, metadata, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();

        if (count > 0 && options.isStandard())
        {
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (output, 0, count));
        }
        else if (count > 0)
        {
            const auto steps = roundToSteps (output.getReadPointer (0), count);
            const int* channels[] = { steps.data(), nullptr };
            ASSERT_TRUE (writer->write (channels, count));
        }
    }

    /** The standard conversion in one pass. */
    inline void writeOnePass (juce::AudioFormatReader& reader, double sourceRate, float gain,
                              const juce::StringPairArray& metadata, const juce::File& target)
    {
        writeOnePass (reader, sourceRate, gain, metadata, target, {});
    }

    /** Both files exist and hold the same bytes. */
    inline void expectSameBytes (const juce::File& actual, const juce::File& expected)
    {
        juce::MemoryBlock a, b;
        ASSERT_TRUE (actual.loadFileAsData (a)) << actual.getFullPathName();
        ASSERT_TRUE (expected.loadFileAsData (b)) << expected.getFullPathName();
        ASSERT_EQ (a.getSize(), b.getSize()) << actual.getFullPathName();

        const auto* p = static_cast<const char*> (a.getData());
        const auto* q = static_cast<const char*> (b.getData());
        const auto mismatch = std::mismatch (p, p + a.getSize(), q);
        EXPECT_EQ (mismatch.first, p + a.getSize())
            << actual.getFullPathName() << " differs from byte " << (mismatch.first - p);
    }
}
