#include "bank/decode/LoadedSample.h"
#include "bank/slice/Slices.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Cuts = std::vector<juce::int64>;
using NormaliseOn = Vesk::SampleEdits::NormaliseOn;

TEST (SliceCuts, EqualPartsAndBeatsFallOnExactFrames)
{
    EXPECT_EQ (Vesk::equalPartCuts (1000, 3), (Cuts { 0, 333, 666 }));
    EXPECT_EQ (Vesk::equalPartCuts (88203, 8), (Cuts { 0, 11025, 22050, 33076, 44101, 55126, 66152, 77177 }));
    EXPECT_EQ (Vesk::equalPartCuts (2, 2), (Cuts { 0, 1 }));

    EXPECT_EQ (Vesk::beatCuts (88200, 44100.0, 120.0, 1.0), (Cuts { 0, 22050, 44100, 66150 }));
    EXPECT_EQ (Vesk::beatCuts (100000, 48000.0, 97.0, 0.5), (Cuts { 0, 14845, 29691, 44536, 59381, 74227, 89072 }));
    EXPECT_EQ (Vesk::beatCuts (22050, 44100.0, 60.0, 4.0), (Cuts { 0 })) << "a sound shorter than a slice is one slice";
}

TEST (SliceCuts, OutOfRangeAsksGiveNone)
{
    for (const auto parts : { -1, 0, 1, 9 })
        EXPECT_FALSE (Vesk::equalPartCuts (44100, parts)) << parts;

    EXPECT_FALSE (Vesk::equalPartCuts (3, 4)) << "fewer frames than parts";

    for (const auto bpm : { 0.0, -120.0, 10000.0, std::nan ("") })
        EXPECT_FALSE (Vesk::beatCuts (44100, 44100.0, bpm, 1.0)) << bpm;

    for (const auto beats : { 0.0, 0.1, 65.0 })
        EXPECT_FALSE (Vesk::beatCuts (44100, 44100.0, 120.0, beats)) << beats;
}

TEST (SlicesAsSlots, FillTheSlotsFromTheFirstAndCountThoseLeftOut)
{
    const auto slots = Vesk::slicesAsSlots ({ 100, 500, 900 }, 6, {});
    ASSERT_EQ (slots.edits.size(), 3u);
    EXPECT_EQ (slots.leftOut, 0);

    const std::pair<juce::int64, std::optional<juce::int64>> regions[] = { { 100, 500 }, { 500, 900 }, { 900, std::nullopt } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (slots.edits[i].startFrame, regions[i].first);
        EXPECT_EQ (slots.edits[i].endFrame, regions[i].second);
        EXPECT_EQ (slots.edits[i].fadeOutMs, 3.0);
        EXPECT_EQ (slots.edits[i].fadeInMs, 0.0);
        EXPECT_EQ (slots.edits[i].normaliseOn, NormaliseOn::wholeSource);
    }

    const auto fromSeven = Vesk::slicesAsSlots ({ 100, 500, 900 }, 7, { 25.0, NormaliseOn::cut });
    ASSERT_EQ (fromSeven.edits.size(), 2u);
    EXPECT_EQ (fromSeven.leftOut, 1);
    EXPECT_EQ (fromSeven.edits[1].endFrame, 900) << "a slice cut short by the slots ends where the next began";
    EXPECT_EQ (fromSeven.edits[0].fadeOutMs, 20.0);
    EXPECT_EQ (fromSeven.edits[0].normaliseOn, NormaliseOn::cut);
}

TEST (SlicesAsSlots, NormalisedOnTheLoopKeepItsAccentsAndOnTheCutEachReachesTheTarget)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("loop.wav");

    // A loud half and a half 12 dB quieter.
    TestFixtures::writeWav (file, TestFixtures::makeSignal (2, 8000, [] (int channel, int frame)
    {
        const auto level = frame < 4000 ? 0.8f : 0.2f;
        return level * std::sin ((float) frame * (channel == 0 ? 0.05f : 0.07f));
    }), 44100.0, 24);

    const auto loaded = Vesk::loadSample (file);
    ASSERT_TRUE (loaded.wasOk());

    const auto peaksOf = [&] (NormaliseOn normaliseOn)
    {
        std::vector<float> peaks;

        for (const auto& edits : Vesk::slicesAsSlots ({ 0, 4000 }, 1, { 0.0, normaliseOn }).edits)
            peaks.push_back (Vesk::planEditedConversion (*loaded.sample, edits, {})->plan.gain
                             * (edits.startFrame == 0 ? 0.8f : 0.2f));

        return peaks;
    };

    const auto onLoop = peaksOf (NormaliseOn::wholeSource);
    EXPECT_NEAR (onLoop[0], 0.67f, 0.001f);
    EXPECT_NEAR (onLoop[1], 0.67f / 4.0f, 0.001f);

    const auto onEach = peaksOf (NormaliseOn::cut);
    EXPECT_NEAR (onEach[0], 0.67f, 0.001f);
    EXPECT_NEAR (onEach[1], 0.67f, 0.001f);
}
