#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

/** What a module sample is, written the plain way: the whole source read at
    once, one interpolator pass over it, the gain over the whole output, and
    one write. The input is followed by silence, which is what the interpolator
    must hear past the source's end. The conversion is checked against this. */
namespace ConversionReference
{
    inline void writeOnePass (juce::AudioFormatReader& reader, double sourceRate, float gain,
                              const juce::StringPairArray& metadata, const juce::File& target)
    {
        constexpr int silenceAfterSource = 8;
        const auto n = (int) reader.lengthInSamples;
        const auto ratio = (float) (sourceRate / 44100.0);
        const auto count = (int) ((float) n / ratio);

        juce::AudioBuffer<float> input (1, n + silenceAfterSource);
        input.clear();
        auto* inputChannel = input.getWritePointer (0);
        ASSERT_TRUE (reader.read (&inputChannel, 1, 0, n));

        juce::AudioBuffer<float> output (1, juce::jmax (count, 1));
        juce::LagrangeInterpolator interpolator;

        if (count > 0)
            interpolator.process ((double) ratio, input.getReadPointer (0), output.getWritePointer (0), count);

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

        if (count > 0)
        {
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (output, 0, count));
        }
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
