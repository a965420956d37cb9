/*
 * Checks the noise that conversion adds before it rounds to steps of 1/32768: its statistics on
 * silence, its power to carry a tone smaller than the rounding, and its repeatability between
 * exports. The first two checks push a generated signal through the converter, read the file back
 * as whole steps and set it against an undithered run. The last exports a whole bank twice and
 * compares file bytes.
 */
#include "bank/card/BankExport.h"
#include "bank/convert/SampleConversion.h"

#include "Spectrum.h"
#include "SyntheticReader.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Options = Vesk::ConversionOptions;

namespace
{
    Options tpdf (juce::uint32 seed = 0)
    {
        Options options;
        options.dither = Options::Dither::tpdf;
        return options.withDitherSeed (seed);
    }

    /** At the module's rate the high-quality resampler hands the source on untouched. */
    Options unchangedSource (Options::Dither dither)
    {
        Options options;
        options.resampler = Options::Resampler::highQuality;
        options.dither = dither;
        return options;
    }

    /** Converts a generated mono 44100 Hz source at unity gain; the written samples in steps of 1/32768. */
    std::vector<int> convertToSteps (juce::int64 numFrames, const std::function<float (juce::int64)>& signal,
                                     const Options& options, const juce::File& target)
    {
        SyntheticReader reader (numFrames, 44100.0, signal);
        EXPECT_TRUE (Vesk::writeModuleSample (reader, 44100.0, 1.0f, {}, target, options));

        const auto audio = TestFixtures::readAudio (target);
        std::vector<int> steps;

        // Scaling gives whole numbers again, so -1/32768 becomes -1; rounding to nearest clears
        // float error where a plain cast would cut towards zero.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            steps.push_back ((int) std::lround (audio.getSample (0, i) * 32768.0f));

        return steps;
    }
}

//==============================================================================
TEST (Dither, OnDigitalSilenceIsWhiteTriangularNoiseOfHalfAStepRms)
{
    ScopedTempFolder temp;
    constexpr int numFrames = 200000;
    const auto silence = [] (juce::int64) { return 0.0f; };

    const auto undithered = convertToSteps (numFrames, silence, {}, temp.getChildFile ("plain.wav"));
    EXPECT_TRUE (std::all_of (undithered.begin(), undithered.end(), [] (int step) { return step == 0; }));

    const auto steps = convertToSteps (numFrames, silence, tpdf(), temp.getChildFile ("dithered.wav"));
    ASSERT_EQ ((int) steps.size(), numFrames);

    // ±1 step of triangular noise rounds to -1, 0 or +1, a quarter of it off zero.
    std::map<int, int> counts;
    double sum = 0.0, sumOfSquares = 0.0, lagOneProducts = 0.0;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        ++counts[steps[i]];
        sum += steps[i];
        sumOfSquares += steps[i] * steps[i];

        // The first frame has no predecessor, and i - 1 would wrap round in the unsigned index.
        if (i > 0)
            lagOneProducts += steps[i] * steps[i - 1];
    }

    // The size must be checked before the lookups below, because operator[] on a map adds a
    // missing key.
    ASSERT_EQ (counts.size(), 3u);
    // Triangular noise has density 1 - |x| between -1 and 1. The part above 0.5 is 0.5 * 0.5 / 2 =
    // 0.125 and rounds to 1; the other side mirrors it, which leaves 0.75 at zero.
    EXPECT_NEAR (counts[-1] / (double) numFrames, 0.125, 0.005);
    EXPECT_NEAR (counts[0] / (double) numFrames, 0.75, 0.005);
    EXPECT_NEAR (counts[1] / (double) numFrames, 0.125, 0.005);
    EXPECT_NEAR (sum / numFrames, 0.0, 0.01);
    EXPECT_NEAR (lagOneProducts / sumOfSquares, 0.0, 0.02);

    // Half a step RMS: 6.02 dB below one step, which is 90.31 dB below full scale.
    const auto rmsDb = 10.0 * std::log10 (sumOfSquares / numFrames) - 90.31;
    // With a quarter of the frames one step off zero the mean square is 0.25, or -6.02 dB, and
    // -6.02 - 90.31 = -96.33.
    EXPECT_NEAR (rmsDb, -96.33, 0.2);
}

TEST (Dither, KeepsAToneBelowHalfAStepThatRoundingWouldErase)
{
    ScopedTempFolder temp;
    constexpr int window = 65536, bin = 1486;  // about 1000 Hz, on a bin of the window
    // 999.95 Hz makes exactly 1486 cycles in the window, so the tone sits in the centre of its bin
    // and its level can be read there.
    constexpr double frequency = bin * 44100.0 / window;
    constexpr float amplitude = 0.4f / 32768.0f;
    const auto tone = [] (juce::int64 frame)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) frame / 44100.0);
    };

    const auto rounded = convertToSteps (window, tone, unchangedSource (Options::Dither::none), temp.getChildFile ("plain.wav"));
    EXPECT_TRUE (std::all_of (rounded.begin(), rounded.end(), [] (int step) { return step == 0; }));

    const auto dithered = convertToSteps (window, tone, unchangedSource (Options::Dither::tpdf), temp.getChildFile ("dithered.wav"));
    ASSERT_EQ ((int) dithered.size(), window);
    // The values stay in steps, so 0 dB is one step and the tone should read 20 log10 (0.4) =
    // -7.96 dB. The noise spreads over some 32768 bins and barely moves this one.
    std::vector<float> samples (dithered.begin(), dithered.end());
    const auto levels = Spectrum::sineLevels (samples.data(), samples.size());
    EXPECT_NEAR (levels[bin], 20.0 * std::log10 (0.4), 1.0);
}

TEST (Dither, AnExportRepeatsItsBytesAndNoTwoSlotsShareTheirNoise)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("quiet.wav");
    TestFixtures::writeWav (source, TestFixtures::makeNoise (1, 20000, 0.001f), 48000.0, 24);
    const auto loaded = Vesk::loadSample (source);
    ASSERT_TRUE (loaded.wasOk());

    Vesk::Bank bank;

    // Both slots hold the same sample under the same name, so only the noise can make their files
    // differ.
    for (const auto channel : { 1, 2 })
    {
        bank.channel (channel).sample = loaded.sample;
        bank.channel (channel).name = "quiet";
    }

    for (const auto* run : { "first", "second" })
        ASSERT_TRUE (Vesk::exportBank (bank, temp.getChildFile (run), {}, tpdf()).wasOk());

    const auto firstRun = temp.getChildFile ("first/Bank 1");
    const auto secondRun = temp.getChildFile ("second/Bank 1");

    for (const auto* file : { "1/quiet.wav", "2/quiet.wav" })
        EXPECT_TRUE (TestFixtures::bytesOf (firstRun.getChildFile (file)) == TestFixtures::bytesOf (secondRun.getChildFile (file))) << file;

    EXPECT_FALSE (TestFixtures::bytesOf (firstRun.getChildFile ("1/quiet.wav")) == TestFixtures::bytesOf (firstRun.getChildFile ("2/quiet.wav")));

    // Each slot is the sample converted on its own with the slot's seed.
    const auto alone = temp.getChildFile ("alone.wav");
    // The export was given seed 0, yet slot 2 must match a conversion with seed 2: the slot number
    // enters the seed.
    ASSERT_TRUE (Vesk::writeSampleFile (*loaded.sample, alone, tpdf (2)));
    EXPECT_TRUE (TestFixtures::bytesOf (alone) == TestFixtures::bytesOf (firstRun.getChildFile ("2/quiet.wav")));
}
