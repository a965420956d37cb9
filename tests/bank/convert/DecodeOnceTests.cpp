/*
 * Exports generated signals by two routes and compares the files byte for byte. A source is
 * written to a temporary folder and loaded with a budget that decides what stays in memory: its
 * decoded frames, its finished mono conversion, or nothing. expectSameExport then writes one file
 * from what was kept and one by decoding again. A DecodedMonoKeeper is a further route, holding
 * mono audio and cuts between exports of one sample. Other tests check the budget's accounting; a
 * budget carries its state from load to load, so the order of loads matters.
 */
#include "bank/card/BankExport.h"
#include "bank/convert/SampleEdits.h"
#include "bank/decode/ParallelLoad.h"

#include "ConversionReference.h"
#include "FormatFixtures.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// An export decodes a source once when loading kept its frames, and twice
// when they did not fit the budget. Both must write the same bytes, edited or
// not, and the budget must hold whatever the sources and however loads end.

using TestFixtures::ScopedTempFolder;
using Vesk::DecodedFrames;
using Vesk::DecodedFramesBudget;
using Vesk::SampleEdits;
using Options = Vesk::ConversionOptions;

namespace
{
    // The usual rate of the sources; tests that depend on resampling pass their own.
    constexpr double sourceRate = 48000.0;

    // Two whole reads and part of a third.
    constexpr int sourceFrames = 2 * DecodedFrames::framesPerRead + 7001;

    // Budgets are counted in whole chunks, so limits written as multiples of this, or one byte
    // less, sit exactly on the edge between kept and refused.
    constexpr auto chunk = DecodedFrames::bytesPerChunk;

    /** Channels that differ, with a loud stretch in the middle, so that a cut
        changes the peak and each mono source is a signal of its own. */
    juce::AudioBuffer<float> source (int numChannels, int numFrames = sourceFrames)
    {
        return TestFixtures::makeSignal (numChannels, numFrames, [] (int channel, int frame)
        {
            // Both comparisons are strict, so frames 12001 to 29999 are the loud ones.
            const auto envelope = frame > 12000 && frame < 30000 ? 0.9 : 0.25;
            // Each channel has its own frequency and phase: channel 0 advances 0.01 radians a
            // frame from phase 0, channel 1 advances 0.02 from phase 1. Picking the wrong channel
            // therefore changes the bytes.
            return (float) (envelope * std::sin (0.01 * (channel + 1) * frame + channel));
        });
    }

    /** Frames that fill one chunk of this many channels and spill into the next. */
    int twoChunksOf (int numChannels)
    {
        // The chunk's capacity in frames depends on the channel count, so it has to be asked for
        // each count.
        return (int) DecodedFrames::chunkFramesFor (numChannels) + 7001;
    }

    // Loads without a progress callback. A failure is only recorded, as ASSERT can't be used in a
    // function that returns a value, so callers check the pointer where they go on to use it.
    std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file, DecodedFramesBudget* budget)
    {
        auto loaded = Vesk::loadSample (file, {}, budget);
        EXPECT_TRUE (loaded.wasOk()) << file.getFileName() << ": " << loaded.failure.describeReason();
        return loaded.sample;
    }

    // Neither the share of one source nor the total can run out, so a sample loaded with this is
    // expected to keep its frames.
    DecodedFramesBudget unbounded()
    {
        return { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::max() };
    }

    /** So small that no source keeps its frames: the export decodes it again. */
    DecodedFramesBudget tiny()
    {
        return { 1, 1 };
    }

    // Cuts at both ends and reverses, but leaves gain and fades alone, so a fault in the cut isn't
    // hidden by level changes.
    SampleEdits cutAndReversed()
    {
        SampleEdits edits;
        edits.startFrame = 5000;
        edits.endFrame = 37000;
        edits.reverse = true;
        return edits;
    }

    // Adds gain and two fades of unequal length to the reversed cut; with equal fades, swapping
    // them at the ends would be harder to notice.
    SampleEdits everything()
    {
        auto edits = cutAndReversed();
        edits.gainDb = 3.0;
        edits.fadeInMs = 1.0;
        edits.fadeOutMs = 100.0;
        return edits;
    }

    SampleEdits tooLoud()
    {
        SampleEdits edits;
        edits.startFrame = 100;
        // 12 dB is a factor of about 3.98, which would take the 0.9 stretch to about 3.6, far
        // beyond full scale. This exercises the gainLimited result that expectSameExport compares.
        edits.gainDb = 12.0;
        return edits;
    }

    Options withChoices (Options::MonoSource mono, Options::Resampler resampler, Options::Dither dither)
    {
        Options options;
        options.mono = mono;
        options.resampler = resampler;
        options.dither = dither;
        // The fixed seed makes both exports draw the same dither; with differing seeds a byte
        // comparison would fail even when the audio agrees.
        return options.withDitherSeed (3);
    }

    /** Exports a sample that kept something (its frames, its conversion, or
        what the keeper holds of it) and one that is decoded again, with the
        edits and options; the files must be the same. */
    void expectSameExport (const std::shared_ptr<const Vesk::LoadedSample>& kept, const Vesk::LoadedSample& decodedAgain,
                           const SampleEdits& edits, const Options& options, const juce::File& folder,
                           Vesk::DecodedMonoKeeper* keeper = nullptr)
    {
        // The names are the same on each call, so a later comparison in the same folder replaces
        // the files of the one before.
        const auto fromKept = folder.getChildFile ("kept.wav");
        const auto fromSource = folder.getChildFile ("again.wav");
        // With a keeper the shared pointer itself is passed; without one the sample is passed by
        // reference and its own kept frames or conversion are what the export can use.
        const auto keptResult = keeper != nullptr ? Vesk::writeSampleFile (kept, edits, fromKept, options, *keeper)
                                                  : Vesk::writeSampleFile (*kept, edits, fromKept, options);
        const auto againResult = Vesk::writeSampleFile (decodedAgain, edits, fromSource, options);

        // A failed assertion leaves only this helper; the calling test carries on with its next
        // case.
        ASSERT_TRUE (keptResult.written);
        ASSERT_TRUE (againResult.written);
        EXPECT_EQ (keptResult.gainLimited, againResult.gainLimited);
        ConversionReference::expectSameBytes (fromKept, fromSource);
    }
}

TEST (DecodeOnce, KeptFramesAndASecondDecodeWriteTheSameBytesWithAndWithoutEdits)
{
    using Format = FormatFixtures::Format;

    struct SourceCase { Format format; int numChannels; };
    const SourceCase sources[] = {
        { Format::wav24, 2 }, { Format::wavFloat, 2 }, { Format::aiff16, 1 },
        { Format::flac24, 4 }, { Format::oggVorbis, 2 }
    };

    const std::pair<const char*, SampleEdits> editCases[] = {
        { "none", {} }, { "cut and reversed", cutAndReversed() }, { "everything", everything() }, { "too loud", tooLoud() }
    };

    const std::pair<const char*, Options> optionCases[] = {
        { "standard", {} },
        { "mix, high quality", withChoices (Options::MonoSource::mix, Options::Resampler::highQuality, Options::Dither::none) },
        { "right, dithered", withChoices (Options::MonoSource::right, Options::Resampler::standard, Options::Dither::tpdf) }
    };

    ScopedTempFolder temp;

    for (const auto& s : sources)
    {
        const auto name = FormatFixtures::nameOf (s.format);
        SCOPED_TRACE (name);
        const auto file = temp.getChildFile (name + FormatFixtures::extensionOf (s.format));
        ASSERT_EQ (FormatFixtures::writeFormat (file, source (s.numChannels), sourceRate, s.format), "");

        // Fresh budgets for each source, so what one source took can't influence whether the next
        // keeps its frames.
        auto roomy = unbounded();
        auto small = tiny();
        const auto once = load (file, &roomy);
        const auto twice = load (file, &small);
        ASSERT_NE (once, nullptr);
        ASSERT_NE (twice, nullptr);
        // Makes sure the two samples really take different routes. If both or neither had kept
        // frames, the comparisons below would pass without testing anything.
        ASSERT_NE (once->decodedFrames, nullptr);
        EXPECT_EQ (once->decodedFrames->getNumFrames(), once->lengthInFrames);
        EXPECT_EQ (twice->decodedFrames, nullptr);

        for (const auto& [optionName, options] : optionCases)
        {
            // Finding the silence also reads the source, so kept frames must lead to the same
            // start and end as a new decode, under each set of options.
            const auto keptTrim = Vesk::findSilenceTrim (*once, 10.0, options);
            const auto trimDecodedAgain = Vesk::findSilenceTrim (*twice, 10.0, options);
            ASSERT_TRUE (keptTrim.has_value());
            ASSERT_TRUE (trimDecodedAgain.has_value());
            EXPECT_EQ (keptTrim->startFrame, trimDecodedAgain->startFrame);
            EXPECT_EQ (keptTrim->endFrame, trimDecodedAgain->endFrame);

            for (const auto& [editName, edits] : editCases)
            {
                SCOPED_TRACE (juce::String (optionName) + ", " + editName);
                expectSameExport (once, *twice, edits, options, temp.folder);
            }
        }
    }
}

TEST (DecodeOnce, AReaderOfKeptFramesReadsWhatTheFileReaderReads)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("source.wav");
    const auto numFrames = twoChunksOf (3);
    // The first frame of the second chunk for three channels; the ranges below are placed around
    // it.
    const auto chunkEnd = DecodedFrames::chunkFramesFor (3);
    TestFixtures::writeWav (file, source (3, numFrames), sourceRate, 24);

    auto roomy = unbounded();
    // The loaded sample is a temporary that is released at the end of this statement, so the
    // reader has to keep alive whatever it reads from.
    const auto kept = load (file, &roomy)->createReader();
    const auto decoded = load (file, nullptr)->createReader();
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (decoded, nullptr);

    // Before the first frame, across reads and chunks, into the part-filled last chunk and past the end.
    const std::pair<juce::int64, int> ranges[] = {
        { -100, 300 }, { 0, DecodedFrames::framesPerRead }, { DecodedFrames::framesPerRead - 5, 10 },
        { chunkEnd - 5, 10 }, { chunkEnd - 1000, 3 * DecodedFrames::framesPerRead },
        { numFrames - 50, 200 }, { numFrames + 10, 20 }
    };

    for (const auto& [start, count] : ranges)
    {
        SCOPED_TRACE ("from " + juce::String (start) + ", " + juce::String (count) + " frames");
        // The buffers start with different values, 1 and 2, so frames that both readers left
        // unwritten would show up as a difference.
        std::vector<int> fromKept ((size_t) count * 3, 1), fromFile ((size_t) count * 3, 2);
        // The middle channel has no destination: a reader must skip it and still put the third
        // channel's samples in the third channel's place.
        int* keptChannels[] = { fromKept.data(), nullptr, fromKept.data() + 2 * count };
        int* fileChannels[] = { fromFile.data(), nullptr, fromFile.data() + 2 * count };

        ASSERT_TRUE (kept->read (keptChannels, 3, start, count, false));
        ASSERT_TRUE (decoded->read (fileChannels, 3, start, count, false));
        // Compares the first and third channels only; the middle third of each buffer keeps its
        // differing fill values.
        EXPECT_TRUE (std::equal (fromKept.begin(), fromKept.begin() + count, fromFile.begin()));
        EXPECT_TRUE (std::equal (fromKept.begin() + 2 * count, fromKept.end(), fromFile.begin() + 2 * count));
    }
}

TEST (DecodeOnce, ASourceKeepsItsFramesOnlyWithinTheBudget)
{
    ScopedTempFolder temp;
    const auto stereo = temp.getChildFile ("stereo.wav");
    const auto mono = temp.getChildFile ("mono.wav");
    TestFixtures::writeWav (stereo, source (2, twoChunksOf (2)), sourceRate, 16);
    TestFixtures::writeWav (mono, source (1), sourceRate, 16);
    // The cases below rest on these costs: two chunks for the stereo source, one for the mono.
    ASSERT_EQ (DecodedFrames::bytesFor (twoChunksOf (2), 2), 2 * chunk);
    ASSERT_EQ (DecodedFrames::bytesFor (sourceFrames, 1), chunk);

    struct BudgetCase
    {
        const char* name;
        juce::int64 perSource, inAll;
        bool stereoKept, monoKept;
    };

    // The stereo source loads first. With two chunks in all it leaves nothing for the mono; with
    // one chunk in all it is refused, and the mono can still have that chunk.
    const BudgetCase cases[] = {
        { "both fit",                       2 * chunk,     3 * chunk, true,  true },
        { "stereo one byte over its share", 2 * chunk - 1, 4 * chunk, false, true },
        { "the stereo takes all there is",  2 * chunk,     2 * chunk, true,  false },
        { "the mono fits what is left",     2 * chunk,     1 * chunk, false, true },
        { "nothing fits",                   chunk - 1,     4 * chunk, false, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DecodedFramesBudget budget (c.perSource, c.inAll);
        const auto stereoSample = load (stereo, &budget);
        const auto monoSample = load (mono, &budget);
        ASSERT_NE (stereoSample, nullptr);
        ASSERT_NE (monoSample, nullptr);
        EXPECT_EQ (stereoSample->decodedFrames != nullptr, c.stereoKept);
        EXPECT_EQ (monoSample->decodedFrames != nullptr, c.monoKept);
    }
}

TEST (DecodeOnce, FramesNotKeptAfterAllGiveTheirBytesBack)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("stereo.wav");
    TestFixtures::writeWav (file, source (2, twoChunksOf (2)), sourceRate, 16);

    // A load cut off partway, and one that outgrows its share, leave the
    // whole budget to the next.
    DecodedFramesBudget budget (2 * chunk, 2 * chunk);
    auto readsSeen = 0;
    // The callback answers true once and false the second time, which stops the load after it has
    // begun.
    const auto cancelled = Vesk::loadSample (file, [&] (double) { return ++readsSeen < 2; }, &budget);
    EXPECT_EQ (cancelled.failure.reason, Vesk::LoadFailure::Reason::cancelled);

    // The total would hold both chunks, but the share is one byte short. Taking the full total
    // afterwards succeeds only if the refused load left nothing counted.
    DecodedFramesBudget shared (2 * chunk - 1, 2 * chunk);
    EXPECT_EQ (load (file, &shared)->decodedFrames, nullptr);
    EXPECT_TRUE (shared.take (2 * chunk));

    // Needs both chunks, so it also proves that the cancelled load returned its bytes. The sample
    // is released with this statement, yet the next line expects its bytes to stay taken.
    EXPECT_NE (load (file, &budget)->decodedFrames, nullptr);
    EXPECT_FALSE (budget.take (1));
}

TEST (DecodeOnce, LoadsInParallelShareOneBudget)
{
    ScopedTempFolder temp;
    juce::Array<juce::File> files;

    for (int i = 0; i < 6; ++i)
    {
        files.add (temp.getChildFile ("source" + juce::String (i) + ".wav"));
        TestFixtures::writeWav (files.getLast(), source (2), sourceRate, 16);
    }

    // Room for four of the six sources at one chunk each. Which four keep their frames may depend
    // on the threads, so only their number is checked.
    DecodedFramesBudget budget (chunk, 4 * chunk);
    const auto loaded = Vesk::loadSamples (files, {}, &budget);

    const auto numKept = std::count_if (loaded.begin(), loaded.end(),
                                        [] (const Vesk::LoadResult& r) { return r.sample->decodedFrames != nullptr; });
    EXPECT_EQ (numKept, 4);
    // Four kept sources must use up all four chunks; a byte left over would mean that the shared
    // count had drifted.
    EXPECT_FALSE (budget.take (1));
}

namespace
{
    // Passing options as well makes loading keep the mono conversion made with them in place of
    // the decoded frames.
    DecodedFramesBudget unboundedConverting (const Options& options)
    {
        return { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::max(), options };
    }

    // Sets neither a cut nor a direction, so a conversion of the whole source can still serve and
    // only the level changes.
    SampleEdits louderAndFaded()
    {
        SampleEdits edits;
        edits.gainDb = 2.0;
        edits.fadeInMs = 1.0;
        edits.fadeOutMs = 100.0;
        return edits;
    }

    /** The edit cases that keep the whole source forwards, so that the kept
        conversion is written, and two that make the export decode again. */
    const std::pair<const char*, SampleEdits> wholeAndCutEdits[] = {
        { "none", {} }, { "louder and faded", louderAndFaded() }, { "too loud", tooLoud() },
        { "cut and reversed", cutAndReversed() }, { "everything", everything() }
    };

    // The rate varies with the format so that conversion has to raise, lower and keep it: a 44100
    // Hz source comes out with as many frames as it went in with.
    struct SourceCase { FormatFixtures::Format format; int numChannels; double rate; };

    /** Sources of several formats, channel counts and rates. */
    const SourceCase severalSources[] = {
        { FormatFixtures::Format::wav24, 2, 96000.0 }, { FormatFixtures::Format::wavFloat, 3, sourceRate },
        { FormatFixtures::Format::aiff16, 1, 22050.0 }, { FormatFixtures::Format::flac24, 4, 44100.0 },
        { FormatFixtures::Format::oggVorbis, 2, sourceRate }
    };

    const std::pair<const char*, Options> severalChoices[] = {
        { "standard", {} },
        { "mix, high quality", withChoices (Options::MonoSource::mix, Options::Resampler::highQuality, Options::Dither::none) },
        { "right, dithered", withChoices (Options::MonoSource::right, Options::Resampler::standard, Options::Dither::tpdf) },
        { "left, high quality, dithered", withChoices (Options::MonoSource::left, Options::Resampler::highQuality, Options::Dither::tpdf) }
    };

    /** Writes the source of the case into the folder, named after its format. */
    juce::File writeSource (const SourceCase& c, const juce::File& folder)
    {
        const auto file = folder.getChildFile (FormatFixtures::nameOf (c.format) + FormatFixtures::extensionOf (c.format));
        EXPECT_EQ (FormatFixtures::writeFormat (file, source (c.numChannels), c.rate, c.format), "");
        return file;
    }
}

TEST (DecodeOnce, AKeptConversionWritesWhatConvertingTheSourceWrites)
{
    // Each is kept, then exported with its own choices and with the next
    // one's, which the kept conversion does not suit.
    const auto& optionCases = severalChoices;
    constexpr auto numOptionCases = std::size (severalChoices);

    ScopedTempFolder temp;

    for (const auto& s : severalSources)
    {
        const auto name = FormatFixtures::nameOf (s.format);
        const auto file = writeSource (s, temp.folder);
        // Without a budget nothing is kept, so this sample is the reference for all the choices of
        // this source.
        const auto decodedAgain = load (file, nullptr);

        for (size_t i = 0; i < numOptionCases; ++i)
        {
            const auto& [optionName, options] = optionCases[i];
            SCOPED_TRACE (name + ", kept " + optionName);
            auto budget = unboundedConverting (options);
            const auto kept = load (file, &budget);
            ASSERT_NE (kept, nullptr);
            // The conversion must be there and the decoded frames must not, or the exports below
            // would be testing another route.
            ASSERT_NE (kept->convertedMono, nullptr);
            EXPECT_EQ (kept->decodedFrames, nullptr);
            EXPECT_EQ (kept->convertedMono->getNumFrames(),
                       Vesk::planResampling (kept->lengthInFrames, kept->sourceRate).numOutputFrames);

            for (const auto& [editName, edits] : wholeAndCutEdits)
            {
                SCOPED_TRACE (editName);
                expectSameExport (kept, *decodedAgain, edits, options, temp.folder);
            }

            // The index wraps round: the conversion kept with the fourth choices is exported with
            // the first. The export must notice the mismatch and not write what was kept.
            SCOPED_TRACE (juce::String ("exported ") + optionCases[(i + 1) % numOptionCases].first);
            expectSameExport (kept, *decodedAgain, {}, optionCases[(i + 1) % numOptionCases].second, temp.folder);
        }
    }
}

TEST (DecodeOnce, AConversionKeptOverSeveralChunksReadsBackWhole)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("long.wav");
    // A conversion has one channel of floats, so a chunk holds its byte size divided by the size
    // of one float.
    const auto framesPerChunk = (int) (DecodedFrames::bytesPerChunk / (juce::int64) sizeof (float));
    // At 44100 Hz the frame count doesn't change, so the 5001 extra frames are sure to land in a
    // second chunk.
    TestFixtures::writeWav (file, source (1, framesPerChunk + 5001), 44100.0, 16);

    auto budget = unboundedConverting ({});
    const auto kept = load (file, &budget);
    const auto decodedAgain = load (file, nullptr);
    ASSERT_NE (kept->convertedMono, nullptr);
    EXPECT_EQ (kept->convertedMono->getNumFrames(), framesPerChunk + 5001);

    for (const auto& edits : { SampleEdits(), louderAndFaded() })
        expectSameExport (kept, *decodedAgain, edits, {}, temp.folder);
}

TEST (DecodeOnce, AConversionKeepsNothingBeyondItsShareAndGivesItsBytesBack)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("stereo.wav");
    TestFixtures::writeWav (file, source (2), 96000.0, 24);

    struct BudgetCase { const char* name; juce::int64 perSource, inAll; bool kept; };
    // The first case fits exactly, the second fails on the source's share and the third on the
    // total.
    const BudgetCase cases[] = {
        { "one chunk each",           chunk,     chunk,     true },
        { "one byte short of a chunk", chunk - 1, 4 * chunk, false },
        { "none left for all",        chunk,     chunk - 1, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DecodedFramesBudget budget (c.perSource, c.inAll, Options());
        const auto sample = load (file, &budget);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->convertedMono != nullptr, c.kept);
        // A conversion that doesn't fit must not be replaced by the decoded frames.
        EXPECT_EQ (sample->decodedFrames, nullptr);
        // Taking the entire total works only when nothing is held, so it must succeed exactly in
        // the cases where the conversion was refused.
        EXPECT_EQ (budget.take (c.inAll), ! c.kept);
    }
}

namespace
{
    SampleEdits cut (juce::int64 start, juce::int64 end)
    {
        SampleEdits edits;
        edits.startFrame = start;
        edits.endFrame = end;
        return edits;
    }

    // Takes the edits by value and keeps their cut and direction, so the result can be written
    // from a cut that a keeper already holds.
    SampleEdits quieterAndFaded (SampleEdits edits)
    {
        edits.gainDb = -6.0;
        edits.fadeInMs = 2.0;
        edits.fadeOutMs = 50.0;
        return edits;
    }
}

TEST (DecodeOnce, WhatAKeeperHoldsWritesWhatDecodingTheSourceWrites)
{
    // Cuts are placed relative to the block size, since a peak may be gathered from whole blocks
    // and the loose frames at either side.
    constexpr auto block = Vesk::DecodedMono::framesPerBlock;

    // The source is loud from frame 12000 to 30000. The peak of a cut lies in
    // its whole blocks, in the part block before them, in the part block
    // after them, or the cut lies within one block. Each case that follows
    // one of the same cut and direction is written from the cut kept.
    const std::pair<const char*, SampleEdits> editCases[] = {
        { "none", {} }, { "louder and faded", louderAndFaded() }, { "too loud", tooLoud() },
        { "cut and reversed", cutAndReversed() }, { "everything", everything() },
        { "loud before the whole blocks", cut (29000, 9 * block + 100) },
        { "loud after the whole blocks", cut (1000, 13000) },
        { "the same cut, quieter and faded", quieterAndFaded (cut (1000, 13000)) },
        { "within one block", cut (3 * block + 10, 3 * block + 900) },
        { "on block edges", cut (2 * block, 8 * block) }
    };

    ScopedTempFolder temp;

    for (const auto& s : severalSources)
    {
        const auto name = FormatFixtures::nameOf (s.format);
        const auto sample = load (writeSource (s, temp.folder), nullptr);
        ASSERT_NE (sample, nullptr);

        for (const auto& [optionName, options] : severalChoices)
        {
            // One keeper serves all the edits of one set of options, in the order listed. Making
            // it inside the inner loop would leave reuse between edits untested.
            Vesk::DecodedMonoKeeper keeper;

            for (const auto& [editName, edits] : editCases)
            {
                SCOPED_TRACE (name + ", " + optionName + ", " + editName);
                // The same sample stands on both sides; it kept nothing when loaded, so the keeper
                // is the only difference between the two exports.
                expectSameExport (sample, *sample, edits, options, temp.folder, &keeper);
            }
        }
    }
}

TEST (DecodeOnce, AKeeperMakesEachMonoSourceAndCutOnceAndAnotherWhenTheyChange)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("stereo.wav");
    const auto otherFile = temp.getChildFile ("other.wav");
    TestFixtures::writeWav (file, source (2), sourceRate, 24);
    TestFixtures::writeWav (otherFile, source (1, sourceFrames / 2), sourceRate, 24);
    const auto sample = load (file, nullptr);
    const auto other = load (otherFile, nullptr);

    Vesk::DecodedMonoKeeper keeper;
    const auto first = keeper.monoOf (sample, Options::MonoSource::first);
    ASSERT_NE (first, nullptr);
    // Equal pointers show that the second request was served from what is held, not made anew.
    EXPECT_EQ (keeper.monoOf (sample, Options::MonoSource::first), first);
    EXPECT_TRUE (first->isOf (*sample, Options::MonoSource::first));
    // The same choice of mono source isn't enough for a match; the sample has to be the same too.
    EXPECT_FALSE (first->isOf (*other, Options::MonoSource::first));

    auto plan = Vesk::ConversionPlan::wholeSource (10000, 1.0f);
    // Moves the start off frame 0, so this is a real cut and not the whole source.
    plan.firstSourceFrame = 2000;
    const auto cut = keeper.cutOf (first, plan, {});
    ASSERT_NE (cut, nullptr);
    EXPECT_TRUE (cut->covers (plan));

    // Only the gain and the fades differ: the same cut.
    auto louder = plan;
    louder.gain = 2.0f;
    louder.fadeInFrames = 100;
    // Gain and fades aren't part of a held cut, so changing them must give back the same object.
    EXPECT_EQ (keeper.cutOf (first, louder, {}), cut);

    auto reversed = plan;
    reversed.reversed = true;
    const auto highQuality = withChoices (Options::MonoSource::first, Options::Resampler::highQuality, Options::Dither::none);
    // Direction is part of a cut: the same frames reversed need another one, which must no longer
    // answer for the forward plan.
    const auto reversedCut = keeper.cutOf (first, reversed, {});
    ASSERT_NE (reversedCut, nullptr);
    EXPECT_TRUE (reversedCut->covers (reversed));
    EXPECT_FALSE (reversedCut->covers (plan));

    // Same plan, other resampler. covers looks at the plan and isMadeAs at the options, so reusing
    // a cut takes both.
    const auto highQualityCut = keeper.cutOf (first, plan, highQuality);
    ASSERT_NE (highQualityCut, nullptr);
    EXPECT_TRUE (highQualityCut->covers (plan));
    EXPECT_TRUE (highQualityCut->isMadeAs (highQuality));
    EXPECT_FALSE (highQualityCut->isMadeAs ({}));

    const auto mix = keeper.monoOf (sample, Options::MonoSource::mix);
    EXPECT_NE (mix, first);
    EXPECT_TRUE (mix->isOf (*sample, Options::MonoSource::mix));

    const auto mixOptions = withChoices (Options::MonoSource::mix, Options::Resampler::standard, Options::Dither::none);
    const auto mixCut = keeper.cutOf (mix, plan, mixOptions);
    ASSERT_NE (mixCut, nullptr);
    EXPECT_TRUE (mixCut->isMadeAs (mixOptions));
    // These options differ from the defaults in the mono source alone, so isMadeAs has to compare
    // that choice as well as the resampler.
    EXPECT_FALSE (mixCut->isMadeAs ({}));
}
