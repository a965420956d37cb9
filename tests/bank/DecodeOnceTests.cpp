/*
 * Loads generated sources under budgets that are roomy, tiny or sized to the byte, and compares
 * what follows: trims, exported files, reader output and the bytes left in the budget. The budget
 * handed to load decides whether the sample's decodedFrames is set, and that is the one difference
 * between the two sides of a comparison. The helpers build sources of one fixed length, so
 * bytesOfSource gives the exact cost of keeping any of them.
 */
#include "BankExport.h"
#include "ParallelLoad.h"
#include "SampleEdits.h"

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
    // Differs from the 44100 Hz of a module sample, so a conversion has to resample, at a ratio of
    // about 1.088.
    constexpr double sourceRate = 48000.0;

    // Two whole blocks of kept frames and a part of a third: reads cross blocks.
    constexpr int sourceFrames = 2 * DecodedFrames::framesPerBlock + 7001;

    /** Channels that differ, with a loud stretch in the middle, so that a cut
        changes the peak and each mono source is a signal of its own. */
    juce::AudioBuffer<float> source (int numChannels)
    {
        // Channel 0 turns by 0.01 radians a frame, channel 1 by 0.02 and so on, each with its own
        // starting phase. Frames 12001 to 29999 peak near 0.9 and the rest near 0.25.
        return TestFixtures::makeSignal (numChannels, sourceFrames, [] (int channel, int frame)
        {
            const auto envelope = frame > 12000 && frame < 30000 ? 0.9 : 0.25;
            return (float) (envelope * std::sin (0.01 * (channel + 1) * frame + channel));
        });
    }

    // Records a failed load without stopping the test, so a caller that wants to stop must check
    // the returned pointer. A null budget is allowed.
    std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file, DecodedFramesBudget* budget)
    {
        auto loaded = Vesk::loadSample (file, {}, budget);
        EXPECT_TRUE (loaded.wasOk()) << file.getFileName() << ": " << loaded.failure.describeReason();
        return loaded.sample;
    }

    // The braces build the budget directly in the caller's variable, so the type need not be
    // copyable. The first value limits one source, the second all sources together.
    DecodedFramesBudget unbounded()
    {
        return { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::max() };
    }

    /** So small that no source keeps its frames: the export decodes it again. */
    DecodedFramesBudget tiny()
    {
        return { 1, 1 };
    }

    // Holds only for files written from source(), since it counts sourceFrames.
    juce::int64 bytesOfSource (int numChannels)
    {
        return DecodedFrames::bytesFor (sourceFrames, numChannels);
    }

    // The two ends are 32000 frames apart and enclose the whole loud stretch, so the peak survives
    // this cut.
    SampleEdits cutAndReversed()
    {
        SampleEdits edits;
        edits.startFrame = 5000;
        edits.endFrame = 37000;
        edits.reverse = true;
        return edits;
    }

    // Adds to the cut a gain of 3 dB, a factor of about 1.41, which would lift 0.9 to 1.27. At the
    // source's rate the fades last 48 and 4800 frames, so exchanging them under the reversal would
    // change the output.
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
        // A factor of about 3.98, which would take the 0.9 peak to about 3.6, far over full scale.
        edits.gainDb = 12.0;
        return edits;
    }

    Options withChoices (Options::MonoSource mono, Options::Resampler resampler, Options::Dither dither)
    {
        Options options;
        options.mono = mono;
        options.resampler = resampler;
        options.dither = dither;
        // A fixed seed gives both exports the same dither noise; with different seeds the bytes
        // could differ for no other reason.
        return options.withDitherSeed (3);
    }
}

// Each source is loaded twice, and every combination of 3 option sets and 4 edits is exported from
// both samples. Over the 5 sources that makes 60 pairs of files.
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
        // writeFormat answers with an error text, which is empty on success.
        ASSERT_EQ (FormatFixtures::writeFormat (file, source (s.numChannels), sourceRate, s.format), "");

        auto roomy = unbounded();
        auto small = tiny();
        const auto once = load (file, &roomy);
        const auto twice = load (file, &small);
        ASSERT_NE (once, nullptr);
        ASSERT_NE (twice, nullptr);
        // These checks prove that the two samples really take different routes. If both had kept
        // their frames, or neither, the byte comparison would pass without testing anything.
        ASSERT_NE (once->decodedFrames, nullptr);
        EXPECT_EQ (once->decodedFrames->getNumFrames(), once->lengthInFrames);
        EXPECT_EQ (twice->decodedFrames, nullptr);

        for (const auto& [optionName, options] : optionCases)
        {
            // The trim reads the sound too, so it has to find the same frames from kept audio as
            // from a second decode.
            const auto keptTrim = Vesk::findSilenceTrim (*once, 10.0, options);
            const auto trimDecodedAgain = Vesk::findSilenceTrim (*twice, 10.0, options);
            ASSERT_TRUE (keptTrim.has_value());
            ASSERT_TRUE (trimDecodedAgain.has_value());
            EXPECT_EQ (keptTrim->startFrame, trimDecodedAgain->startFrame);
            EXPECT_EQ (keptTrim->endFrame, trimDecodedAgain->endFrame);

            for (const auto& [editName, edits] : editCases)
            {
                SCOPED_TRACE (juce::String (optionName) + ", " + editName);
                // Both names are reused for every combination, so the files must be compared
                // before the next round replaces them.
                const auto fromKept = temp.getChildFile ("kept.wav");
                const auto decodedAgain = temp.getChildFile ("again.wav");
                const auto keptResult = Vesk::writeSampleFile (*once, edits, fromKept, options);
                const auto againResult = Vesk::writeSampleFile (*twice, edits, decodedAgain, options);

                ASSERT_TRUE (keptResult.written);
                ASSERT_TRUE (againResult.written);
                // Equal bytes alone would not show that one route reported a limited gain and the
                // other did not.
                EXPECT_EQ (keptResult.gainLimited, againResult.gainLimited);
                ConversionReference::expectSameBytes (fromKept, decodedAgain);
            }
        }
    }
}

TEST (DecodeOnce, AReaderOfKeptFramesReadsWhatTheFileReaderReads)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (file, source (3), sourceRate, 24);

    auto roomy = unbounded();
    // The loaded sample is a temporary that the test lets go after this line, so each reader has
    // to keep alive whatever it reads from.
    const auto kept = load (file, &roomy)->createReader();
    const auto decoded = load (file, nullptr)->createReader();
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (decoded, nullptr);

    // Before the first frame, across blocks, into the short last block and past the end.
    const std::pair<juce::int64, int> ranges[] = {
        { -100, 300 }, { 0, DecodedFrames::framesPerBlock }, { DecodedFrames::framesPerBlock - 5, 10 },
        { 1000, 2 * DecodedFrames::framesPerBlock }, { sourceFrames - 50, 200 }, { sourceFrames + 10, 20 }
    };

    // The range from -100 asks for 100 frames before the start and 200 real ones. The one from
    // sourceFrames - 50 gets 50 real frames and 150 past the end, and the last lies wholly
    // outside.
    for (const auto& [start, count] : ranges)
    {
        SCOPED_TRACE ("from " + juce::String (start) + ", " + juce::String (count) + " frames");
        // The different fill values make a frame that neither reader writes show up as a mismatch.
        // Without them untouched buffers would compare equal.
        std::vector<int> fromKept ((size_t) count * 3, 1), fromFile ((size_t) count * 3, 2);
        // The null entry asks the readers to skip the middle channel. Its third of each buffer
        // keeps its fill value, so only the first and last thirds are compared.
        int* keptChannels[] = { fromKept.data(), nullptr, fromKept.data() + 2 * count };
        int* fileChannels[] = { fromFile.data(), nullptr, fromFile.data() + 2 * count };

        ASSERT_TRUE (kept->read (keptChannels, 3, start, count, false));
        ASSERT_TRUE (decoded->read (fileChannels, 3, start, count, false));
        EXPECT_TRUE (std::equal (fromKept.begin(), fromKept.begin() + count, fromFile.begin()));
        EXPECT_TRUE (std::equal (fromKept.begin() + 2 * count, fromKept.end(), fromFile.begin() + 2 * count));
    }
}

TEST (DecodeOnce, ASourceKeepsItsFramesOnlyWithinTheBudget)
{
    ScopedTempFolder temp;
    const auto stereo = temp.getChildFile ("stereo.wav");
    const auto mono = temp.getChildFile ("mono.wav");
    TestFixtures::writeWav (stereo, source (2), sourceRate, 16);
    TestFixtures::writeWav (mono, source (1), sourceRate, 16);

    struct BudgetCase
    {
        const char* name;
        // The limit for one source, then the limit for all sources of the budget.
        juce::int64 perSource, inAll;
        bool stereoKept, monoKept;
    };

    // The sizes sit exactly on the limits, so a comparison that is off by one fails. In the fourth
    // case the total equals the mono's size: the stereo is refused and must take nothing, or the
    // mono would no longer fit.
    const BudgetCase cases[] = {
        { "both fit",                      bytesOfSource (2), bytesOfSource (2) + bytesOfSource (1), true,  true },
        { "stereo one byte over a source", bytesOfSource (2) - 1, bytesOfSource (2) * 2,             false, true },
        { "the stereo takes all there is", bytesOfSource (2), bytesOfSource (2),                     true,  false },
        { "the mono fits what is left",    bytesOfSource (2), bytesOfSource (1),                     false, true },
        { "nothing fits",                  bytesOfSource (1) - 1, bytesOfSource (2) * 2,             false, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with a full budget. The stereo loads first, so in the third case it
        // leaves nothing for the mono.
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
    TestFixtures::writeWav (file, source (2), sourceRate, 16);

    // A load cut off after two blocks, and one that outgrows its share, leave
    // the whole budget to the next.
    DecodedFramesBudget budget (bytesOfSource (2), bytesOfSource (2));
    auto blocksSeen = 0;
    // The callback answers true on its first call and false on its second, which cancels the load
    // partway.
    const auto cancelled = Vesk::loadSample (file, [&] (double) { return ++blocksSeen < 2; }, &budget);
    EXPECT_EQ (cancelled.failure.reason, Vesk::LoadFailure::Reason::cancelled);

    DecodedFramesBudget shared (bytesOfSource (2) - 1, bytesOfSource (2));
    // One byte short of the limit for a source, though the total would be enough.
    EXPECT_EQ (load (file, &shared)->decodedFrames, nullptr);
    // Taking the entire total succeeds only if the refused load has returned every byte it took on
    // the way.
    EXPECT_TRUE (shared.take (bytesOfSource (2)));

    // The budget of the cancelled load has room for exactly one such source, so this also fails if
    // any byte was held back.
    EXPECT_NE (load (file, &budget)->decodedFrames, nullptr);
    // The sample was a temporary of the line above, yet its bytes are expected to stay taken:
    // letting go of a kept sample does not refill the budget.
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

    // Any one source fits its own limit, but the total covers only four of the six.
    DecodedFramesBudget budget (bytesOfSource (2), 4 * bytesOfSource (2));
    const auto loaded = Vesk::loadSamples (files, {}, &budget);

    const auto numKept = std::count_if (loaded.begin(), loaded.end(),
                                        [] (const Vesk::LoadResult& r) { return r.sample->decodedFrames != nullptr; });
    // Which four keep their frames depends on how the parallel loads fall, so only the number is
    // checked. The predicate dereferences every sample, so all six loads must have succeeded.
    EXPECT_EQ (numKept, 4);
    EXPECT_FALSE (budget.take (1));
}
