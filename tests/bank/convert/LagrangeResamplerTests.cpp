#include "bank/convert/Resamplers.h"

#include <gtest/gtest.h>

#include <cstring>

// The standard conversion's resampler must give JUCE's Lagrange interpolator's
// output to the bit, whatever the rate and however its input and output are
// cut up: every sample file ever exported depends on it.

namespace
{
    constexpr int numOutputFrames = 3001;

    /** Noise with exact zeros, negative zeros and full-scale frames among it. */
    std::vector<float> sourceOf (int numFrames)
    {
        juce::Random random (42);
        std::vector<float> frames ((size_t) numFrames);

        for (auto& f : frames)
            f = random.nextFloat() * 2.0f - 1.0f;

        for (size_t i = 0; i < frames.size(); i += 97)
            frames[i] = 0.0f;

        for (size_t i = 13; i < frames.size(); i += 89)
            frames[i] = -0.0f;

        for (size_t i = 7; i < frames.size(); i += 101)
            frames[i] = (i % 2 == 0) ? 1.0f : -1.0f;

        return frames;
    }

    /** What JUCE's interpolator writes, the source followed by silence. */
    std::vector<float> juceOutput (const std::vector<float>& source, float ratio)
    {
        juce::LagrangeInterpolator interpolator;
        std::vector<float> output ((size_t) numOutputFrames);
        interpolator.process ((double) ratio, source.data(), output.data(), numOutputFrames, (int) source.size(), 0);
        return output;
    }

    /** The resampler fed inputPiece frames and given room for outputPiece frames at a time. */
    std::vector<float> resampledInPieces (const std::vector<float>& source, float ratio, int inputPiece, int outputPiece)
    {
        Vesk::LagrangeResampler resampler (ratio);
        std::vector<float> output ((size_t) numOutputFrames);
        std::vector<float> silence ((size_t) inputPiece);
        size_t taken = 0;
        int made = 0;

        while (made < numOutputFrames)
        {
            const auto* input = taken < source.size() ? source.data() + taken : silence.data();
            const auto available = taken < source.size() ? (int) std::min ((size_t) inputPiece, source.size() - taken) : inputPiece;
            const auto step = resampler.process (input, available, output.data() + made,
                                                 std::min (outputPiece, numOutputFrames - made));
            made += step.produced;

            if (taken < source.size())
                taken += (size_t) step.consumed;
        }

        return output;
    }

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }
}

TEST (LagrangeResampler, GivesJucesOutputToTheBitAtEveryRateHoweverItIsFed)
{
    const double sourceRates[] = { 96000.0, 48000.0, 44100.0, 22050.0, 8000.0, 192000.0, 768000.0, 11025.5 };

    struct Feeding { const char* name; int inputPiece, outputPiece; };
    const Feeding feedings[] = {
        { "all at once",               1 << 20, numOutputFrames },
        { "one source frame at a time", 1,      numOutputFrames },
        { "one output frame at a time", 1 << 20, 1 },
        { "uneven pieces",             37,      255 },
        { "runs and a remainder",      4096,    257 }
    };

    for (const auto rate : sourceRates)
    {
        const auto ratio = (float) (rate / 44100.0);
        const auto source = sourceOf ((int) ((float) numOutputFrames * ratio) - 3);
        const auto expected = juceOutput (source, ratio);

        for (const auto& feeding : feedings)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + feeding.name);
            EXPECT_TRUE (sameBits (resampledInPieces (source, ratio, feeding.inputPiece, feeding.outputPiece), expected));
        }
    }
}
