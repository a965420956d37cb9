#include "bank/decode/LoadedSample.h"
#include "bank/slice/Onsets.h"

#include "DrumLoops.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;

// Loops made of drum-like hits at known frames: every cut must lie at most
// 2 ms before its hit's first frame, and never after it.

namespace
{
    using namespace DrumLoops;

    std::shared_ptr<const Vesk::LoadedSample> loadLoop (const Loop& loop, const juce::File& file)
    {
        TestFixtures::writeWav (file, render (loop), loop.rate, 24);
        const auto loaded = Vesk::loadSample (file);
        EXPECT_TRUE (loaded.wasOk());
        return loaded.sample;
    }

    std::vector<juce::int64> cutsOf (const Vesk::LoadedSample& sample, const Vesk::OnsetSettings& settings = {})
    {
        const auto reader = sample.createReader();
        const auto analysis = Vesk::analyseOnsets (*reader, sample.lengthInFrames);
        EXPECT_TRUE (analysis.has_value());
        const auto cuts = Vesk::findOnsetCuts (*analysis, *reader, settings);
        EXPECT_TRUE (cuts.has_value());
        return cuts.value_or (std::vector<juce::int64> {});
    }
}

class OnsetLoops : public testing::TestWithParam<Loop>
{
protected:
    ScopedTempFolder temp;
};

TEST_P (OnsetLoops, CutEachHitAtMost2msBeforeItAndNeverAfter)
{
    const auto& loop = GetParam();
    const auto sample = loadLoop (loop, temp.getChildFile ("loop.wav"));
    const auto cuts = cutsOf (*sample);
    const auto twoMs = (juce::int64) std::llround (0.002 * loop.rate);

    ASSERT_EQ (cuts.size(), loop.expectedCutsAt.size()) << loop.name;

    for (size_t i = 0; i < cuts.size(); ++i)
    {
        const auto hit = (juce::int64) std::llround (loop.expectedCutsAt[i] * loop.rate);
        EXPECT_LE (cuts[i], hit) << loop.name << ", hit at " << loop.expectedCutsAt[i] << " s";
        EXPECT_GE (cuts[i], hit - twoMs) << loop.name << ", hit at " << loop.expectedCutsAt[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (GeneratedLoops, OnsetLoops, testing::ValuesIn (testLoops()));

TEST (Onsets, SensitivityAndGapChooseAmongTheAttacksOfOneAnalysis)
{
    ScopedTempFolder temp;
    const auto sample = loadLoop (testLoops()[0], temp.getChildFile ("loop.wav"));
    const auto reader = sample->createReader();
    const auto analysis = Vesk::analyseOnsets (*reader, sample->lengthInFrames);
    ASSERT_TRUE (analysis.has_value());

    const auto countFor = [&] (double sensitivity, double minGapMs)
    {
        return Vesk::findOnsetCuts (*analysis, *reader, { sensitivity, minGapMs })->size();
    };

    EXPECT_EQ (countFor (0.0, 50.0), 1u);
    EXPECT_LE (countFor (0.2, 50.0), countFor (0.5, 50.0));
    EXPECT_EQ (countFor (0.5, 50.0), 7u);
    EXPECT_EQ (countFor (0.5, 200.0), 5u) << "0.45 and 1.13 s lie within 200 ms of the cuts before them";
}

TEST (Onsets, BadInputEndsInAClearOutcome)
{
    ScopedTempFolder temp;
    const auto cutsOfSignal = [&] (const juce::AudioBuffer<float>& audio, const Vesk::OnsetSettings& settings)
    {
        const auto file = temp.getChildFile ("input.wav").getNonexistentSibling();
        TestFixtures::writeWav (file, audio, 44100.0, 16);
        const auto loaded = Vesk::loadSample (file);
        return loaded.wasOk() ? cutsOf (*loaded.sample, settings) : std::vector<juce::int64> { -1 };
    };

    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    EXPECT_TRUE (cutsOfSignal (silence, {}).empty());

    const Loop oneHit { "", 44100.0, 1.0, -300.0f, { { 0.25, Kind::snare, -6.0f } }, {} };
    const auto one = cutsOfSignal (render (oneHit), {});
    ASSERT_EQ (one.size(), 1u);
    EXPECT_TRUE (one[0] <= 11025 && one[0] >= 11025 - 88) << one[0];

    // Noise far below any hit is no attack, even where the file starts out of
    // nothing: neither dither of one 16-bit step nor hiss at -60 dBFS, alone
    // or before a loop's first hit.
    EXPECT_TRUE (cutsOfSignal (TestFixtures::makeNoise (1, 88200, 1.0f / 32768.0f), {}).empty());
    EXPECT_TRUE (cutsOfSignal (TestFixtures::makeNoise (2, 88200, 0.001f), {}).empty());
    const Loop leadIn { "", 44100.0, 1.0, -60.0f, { { 0.2, Kind::snare, -6.0f } }, {} };
    const auto afterHiss = cutsOfSignal (render (leadIn), {});
    ASSERT_EQ (afterHiss.size(), 1u);
    EXPECT_TRUE (afterHiss[0] <= 8820 && afterHiss[0] >= 8820 - 88) << afterHiss[0];

    const Loop shorterThanTheGap { "", 44100.0, 0.03, -300.0f, { { 0.0, Kind::click, -6.0f } }, {} };
    EXPECT_EQ (cutsOfSignal (render (shorterThanTheGap), {}).size(), 1u);

    // Noise at full sensitivity rises everywhere: the cuts stay apart by the hop, whatever the gap.
    const auto noise = TestFixtures::makeNoise (2, 441000, 0.5f);
    const auto cuts = cutsOfSignal (noise, { 1.0, 0.0 });
    EXPECT_GT (cuts.size(), 300u);
    EXPECT_TRUE (std::is_sorted (cuts.begin(), cuts.end()) && std::adjacent_find (cuts.begin(), cuts.end()) == cuts.end());
}

TEST (Onsets, TheGapKeepsEachCutThatLiesFarEnoughAfterTheLastOneKept)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("noise.wav");
    TestFixtures::writeWav (file, TestFixtures::makeNoise (2, 441000, 0.5f), 44100.0, 16);
    const auto loaded = Vesk::loadSample (file);
    ASSERT_TRUE (loaded.wasOk());

    // Every attack of noise at full sensitivity, then the gap applied to them
    // as the rule says: the picking may leave out early what the gap would,
    // but must keep the same cuts.
    const auto every = cutsOf (*loaded.sample, { 1.0, 0.0 });

    for (const auto gapMs : { 5.0, 50.0, 400.0 })
    {
        const auto gap = (juce::int64) std::llround (gapMs / 1000.0 * 44100.0);
        std::vector<juce::int64> expected;

        for (const auto cut : every)
            if (expected.empty() || cut >= expected.back() + gap)
                expected.push_back (cut);

        EXPECT_EQ (cutsOf (*loaded.sample, { 1.0, gapMs }), expected) << gapMs << " ms";
    }
}
