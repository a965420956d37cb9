/*
 * Checks how a sound is cut into slices and how the slices fill a bank's slots. Cuts are ascending
 * frame numbers at which slices start; they come from equal parts, beats or onsets and can be
 * edited by hand. They then become one set of edits per slot, placed in the bank from the loop's
 * own slot on. The tests take these steps one at a time, and CutFinder, which puts the methods
 * behind one call, comes last.
 */
#include "bank/decode/LoadedSample.h"
#include "bank/sample/SampleName.h"
#include "bank/slice/CutFinder.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <tuple>

using TestFixtures::ScopedTempFolder;
using Cuts = std::vector<juce::int64>;
using NormaliseOn = Vesk::SampleEdits::NormaliseOn;

TEST (SliceCuts, EqualPartsAndBeatsFallOnExactFrames)
{
    // A cut is worked out from the whole length and rounded down: 2 * 1000 / 3 gives 666, not 667.
    // Adding up a rounded part length would drift: the fourth cut of 88203 in 8 is 3 * 88203 / 8 =
    // 33076, while 3 * 11025 is 33075.
    EXPECT_EQ (Vesk::equalPartCuts (1000, 3), (Cuts { 0, 333, 666 }));
    EXPECT_EQ (Vesk::equalPartCuts (88203, 8), (Cuts { 0, 11025, 22050, 33076, 44101, 55126, 66152, 77177 }));
    EXPECT_EQ (Vesk::equalPartCuts (2, 2), (Cuts { 0, 1 }));

    EXPECT_EQ (Vesk::beatCuts (88200, 44100.0, 120.0, 1.0), (Cuts { 0, 22050, 44100, 66150 }));
    // Beat cuts go to the nearest frame, unlike equal parts: half a beat is 14845.36 frames here,
    // so the third cut, at 29690.72, becomes 29691.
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

    // Only slots 7 and 8 remain, so the third slice is left out. The fade of 25 ms asked for is
    // held to 20.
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

    // Gives the peak each slice would have after conversion without converting it: the planned
    // gain times the known level of its half. The fade is 0 so that only the gain counts.
    const auto peaksOf = [&] (NormaliseOn normaliseOn)
    {
        std::vector<float> peaks;

        for (const auto& edits : Vesk::slicesAsSlots ({ 0, 4000 }, 1, { 0.0, normaliseOn }).edits)
            peaks.push_back (Vesk::planEditedConversion (*loaded.sample, edits, {})->plan.gain
                             * (edits.startFrame == 0 ? 0.8f : 0.2f));

        return peaks;
    };

    // On the whole loop both slices get the gain of the loud half, 0.67 / 0.8 = 0.8375, so the
    // quiet one ends at 0.2 * 0.8375 = 0.1675. On the cut, the quiet one gets a gain of its own,
    // 0.67 / 0.2 = 3.35.
    const auto onLoop = peaksOf (NormaliseOn::wholeSource);
    EXPECT_NEAR (onLoop[0], 0.67f, 0.001f);
    EXPECT_NEAR (onLoop[1], 0.67f / 4.0f, 0.001f);

    const auto onEach = peaksOf (NormaliseOn::cut);
    EXPECT_NEAR (onEach[0], 0.67f, 0.001f);
    EXPECT_NEAR (onEach[1], 0.67f, 0.001f);
}

TEST (SliceCuts, EditedByHandStayInOrderWithinTheSound)
{
    const Cuts cuts { 100, 500, 900 };

    struct Move { size_t index; juce::int64 frame; Cuts expected; };
    const Move moves[] = {
        { 1, 700, { 100, 700, 900 } },
        { 1, 5000, { 100, 899, 900 } },     // held a frame before the next cut
        { 1, 0, { 100, 101, 900 } },        // and a frame after the one before
        { 0, -50, { 0, 500, 900 } },
        { 2, 5000, { 100, 500, 999 } },     // the last within the sound
        { 3, 200, cuts },                   // no such cut
    };

    for (const auto& move : moves)
        EXPECT_EQ (Vesk::withCutMoved (cuts, move.index, move.frame, 1000), move.expected) << move.index << " to " << move.frame;

    // A cut must be new and inside the sound; otherwise the list comes back as it was. Frames run
    // from 0 to 999 here, so 1000 is already outside.
    EXPECT_EQ (Vesk::withCutAdded (cuts, 300, 1000), (Cuts { 100, 300, 500, 900 }));
    EXPECT_EQ (Vesk::withCutAdded (cuts, 50, 1000), (Cuts { 50, 100, 500, 900 })) << "before the first cut starts a slice";
    EXPECT_EQ (Vesk::withCutAdded (cuts, 500, 1000), cuts) << "a cut that is there already";
    EXPECT_EQ (Vesk::withCutAdded (cuts, 1000, 1000), cuts) << "past the end";
    EXPECT_EQ (Vesk::withCutAdded ({}, 0, 1000), (Cuts { 0 }));

    // A slice holds its own cut and ends a frame before the next one, so 899 is still in slice 1.
    // Frames before the first cut belong to no slice and give -1.
    EXPECT_EQ (Vesk::sliceAt (cuts, 99), -1);
    EXPECT_EQ (Vesk::sliceAt (cuts, 100), 0);
    EXPECT_EQ (Vesk::sliceAt (cuts, 899), 1);
    EXPECT_EQ (Vesk::sliceAt (cuts, 950), 2);
    EXPECT_EQ (Vesk::sliceAt ({}, 5), -1);
}

TEST (PlaceSlices, FillsTheSlotsFromTheLoopsOwnWithItsNameAndGain)
{
    auto loop = std::make_shared<Vesk::LoadedSample>();
    loop->lengthInFrames = 1000;
    auto other = std::make_shared<Vesk::LoadedSample>();

    Vesk::Bank bank;
    bank.slots[0] = { other, "Kept" };
    bank.slots[5] = { loop, "Loop" };
    bank.slots[5].edits.gainDb = -3.0;
    bank.slots[5].edits.reverse = true;

    const auto slots = Vesk::slicesAsSlots ({ 100, 500, 900 }, 6, {});
    // slicesAsSlots counts slots from 1 and placeSlices from 0, so 6 there and 5 here are the same
    // slot. It is also the loop's own: its sample, name and gain have to outlast the overwriting,
    // as the two slots after it need them too.
    Vesk::placeSlices (bank, 5, slots.edits);

    EXPECT_EQ (bank.slots[0].sample, other) << "slots before the loop's are left alone";

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& slot = bank.slots[5 + i];
        EXPECT_EQ (slot.sample, loop);
        EXPECT_EQ (slot.name, "Loop" + juce::String ((int) i + 1)) << "numbered from 1, whatever the first slot";
        EXPECT_EQ (slot.edits.gainDb, -3.0) << "the loop's gain";
        EXPECT_FALSE (slot.edits.reverse) << "a slice's own edits, not the loop's";
        EXPECT_EQ (slot.edits.startFrame, slots.edits[i].startFrame);
    }
}

TEST (PlaceSlices, NumberedNamesFitInEightCharacters)
{
    // The name gives way to the number: "abcdefgh" with 12 keeps 8 - 2 = 6 letters. A name that
    // leaves room for the number is not cut.
    const std::vector<std::tuple<const char*, int, const char*>> cases {
        { "break", 1, "break1" }, { "break", 8, "break8" }, { "breakbe", 3, "breakbe3" },
        { "breakbea", 3, "breakbe3" }, { "", 2, "2" }, { "abcdefgh", 12, "abcdef12" },
    };

    for (const auto& [name, number, expected] : cases)
        EXPECT_EQ (Vesk::numberedName (name, number), expected) << name << " " << number;
}

TEST (CutFinder, ALastPieceShorterThanTheGapJoinsTheSliceBeforeIt)
{
    ScopedTempFolder temp;
    struct Case
    {
        int frames;
        Vesk::SliceMethod::Method method;
        double minGapMs;
        Cuts expected;
    };

    // At 120 BPM a beat is 22050 frames; 50 ms are 2205 frames.
    const std::vector<Case> cases {
        { 3 * 44100 + 17, Vesk::SliceMethod::Method::beats, 50.0, { 0, 22050, 44100, 66150, 88200, 110250 } },
        { 22050 + 2205, Vesk::SliceMethod::Method::beats, 50.0, { 0, 22050 } },
        { 22050 + 2204, Vesk::SliceMethod::Method::beats, 50.0, { 0 } },
        { 22050 + 17, Vesk::SliceMethod::Method::beats, 0.0, { 0, 22050 } },
        { 3000, Vesk::SliceMethod::Method::equalParts, 50.0, { 0 } },
        { 3000, Vesk::SliceMethod::Method::equalParts, 30.0, { 0, 1500 } },
    };

    // The first case has 132317 frames: a cut at 132300 would leave 17, fewer than 2205, so it is
    // dropped. A piece of exactly 2205 stays. Half of 3000 is 1500, too short for 50 ms but not
    // for 30 ms, which are 1323 frames.
    for (const auto& c : cases)
    {
        const auto file = temp.getChildFile ("loop.wav").getNonexistentSibling();
        TestFixtures::writeWav (file, TestFixtures::makeSignal (1, c.frames, [] (int, int) { return 0.0f; }), 44100.0, 16);
        const auto loaded = Vesk::loadSample (file);
        ASSERT_TRUE (loaded.wasOk());

        Vesk::SliceMethod method;
        method.method = c.method;
        method.parts = 2;
        // The gap sits in the onset settings but counts for the last piece of equal parts and
        // beats as well.
        method.onsets.minGapMs = c.minGapMs;
        EXPECT_EQ (Vesk::CutFinder (*loaded.sample).find (method).cuts, c.expected) << c.frames << " frames";
    }
}

TEST (CutFinder, FindsByEveryMethodAndSaysWhyWhenItCannot)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("silence.wav");
    TestFixtures::writeWav (file, TestFixtures::makeSignal (1, 44100, [] (int, int) { return 0.0f; }), 44100.0, 16);
    const auto loaded = Vesk::loadSample (file);
    ASSERT_TRUE (loaded.wasOk());

    // One finder serves every step, so their order matters: hasAnalysed() is expected to be false
    // before the onset search and true after it.
    Vesk::CutFinder finder (*loaded.sample);
    Vesk::SliceMethod method;

    method.method = Vesk::SliceMethod::Method::equalParts;
    method.parts = 4;
    EXPECT_EQ (finder.find (method).cuts, (Cuts { 0, 11025, 22050, 33075 }));
    EXPECT_FALSE (finder.hasAnalysed()) << "equal parts need no analysis";

    method.method = Vesk::SliceMethod::Method::beats;
    method.bpm = 60.0;
    method.beatsPerSlice = 0.5;
    EXPECT_EQ (finder.find (method).cuts, (Cuts { 0, 22050 }));

    method.bpm = 0.0;
    EXPECT_FALSE (finder.find (method).found());

    method.method = Vesk::SliceMethod::Method::onsets;
    // Silence can be analysed but has no onset, so the analysis counts as done while the result
    // carries a reason and no cuts.
    const auto onsets = finder.find (method);
    EXPECT_EQ (onsets.problem, "no onset found");
    EXPECT_TRUE (onsets.cuts.empty());
    EXPECT_TRUE (finder.hasAnalysed());
}
