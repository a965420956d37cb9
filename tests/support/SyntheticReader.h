#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** A reader of a generated mono float source: no file behind it, so a test can
    make sources of any length and rate, see how far the reader was asked to
    read, and make it fail. */
class SyntheticReader : public juce::AudioFormatReader
{
public:
    SyntheticReader (juce::int64 numFrames, double rate, std::function<float (juce::int64)> valueAtFrame)
        : juce::AudioFormatReader (nullptr, "Synthetic"), generator (std::move (valueAtFrame))
    {
        lengthInSamples = numFrames;
        sampleRate = rate;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        furthestFrameRequested = juce::jmax (furthestFrameRequested, startSampleInFile + numSamples);

        if (failReads)
            return false;

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto frame = startSampleInFile + i;
                dest[i] = frame < lengthInSamples ? generator (frame) : 0.0f;
            }
        }

        return true;
    }

    juce::int64 furthestFrameRequested = 0;
    bool failReads = false;

private:
    std::function<float (juce::int64)> generator;
};
