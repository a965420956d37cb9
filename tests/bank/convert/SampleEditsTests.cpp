/*
 * Writes generated signals to WAV files in a temporary folder, loads them, and checks what comes
 * out after cuts, reversal, gain and fades, or where the silence search would cut. Edited files
 * are compared byte for byte with files from a separate reference writer, so the header and the
 * last sample bit count as much as the sound. Small helpers build an edit with one property set,
 * and the cases combine them. Later tests send a bank through export and reading back, and the
 * last group checks the frames that the silence search proposes. Each test has its own temporary
 * folder and shares no state with the others.
 */
#include "bank/card/BankExport.h"
#include "bank/card/BankReading.h"
#include "bank/convert/SampleConversion.h"
#include "bank/convert/SampleEdits.h"

#include "ConversionReference.h"
#include "EditReference.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Vesk::SampleEdits;
using Options = Vesk::ConversionOptions;
using Mono = Options::MonoSource;
using Resampler = Options::Resampler;

namespace
{
    // The card's samples read back at 44100 Hz below, so a source at 48000 Hz goes through the
    // resampler.
    constexpr double sourceRate = 48000.0;
    // 9600 frames are 200 ms at 48000 Hz, the length against which the fade times below are
    // chosen.
    constexpr int sourceFrames = 9600;

    /** Two different channels with a loud middle, so that a cut changes the
        peak and each mono source is its own signal. */
    juce::AudioBuffer<float> stereoSource()
    {
        // The channel number is also the phase in radians, so the left channel starts at 0 and the
        // right at 0.3 * sin (1), about 0.25. Frames 3001 to 5999 are the loud ones.
        return TestFixtures::makeSignal (2, sourceFrames, [] (int channel, int frame)
        {
            const auto t = (double) frame / sourceRate;
            const auto envelope = frame > 3000 && frame < 6000 ? 0.9 : 0.3;
            return (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 440.0 : 1250.0) * t
                                                 + channel));
        });
    }

    std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file)
    {
        // A failed load is only recorded here, because gtest's ASSERT macros need a function that
        // returns void. The result may be null, so a caller checks the pointer before using it.
        auto loaded = Vesk::loadSample (file);
        EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName() << ": " << loaded.failure.describeReason();
        return loaded.sample;
    }

    SampleEdits cut (juce::int64 start, std::optional<juce::int64> end)
    {
        // The end is one past the last frame kept: 0 to 9600 is the whole source. Without an end,
        // the cut runs to the end of the sample.
        SampleEdits edits;
        edits.startFrame = start;
        edits.endFrame = end;
        return edits;
    }

    SampleEdits reversed()
    {
        SampleEdits edits;
        edits.reverse = true;
        return edits;
    }

    SampleEdits gain (double db)
    {
        SampleEdits edits;
        edits.gainDb = db;
        return edits;
    }

    SampleEdits fades (double inMs, double outMs)
    {
        SampleEdits edits;
        edits.fadeInMs = inMs;
        edits.fadeOutMs = outMs;
        return edits;
    }

    SampleEdits everything()
    {
        // The cut is lopsided (2500 frames off the start, 1600 off the end) and so are the fades
        // (48 frames against 960 at 48000 Hz). Doing the steps in another order than the
        // reference, such as reversing before cutting, therefore changes the bytes. The 5500
        // frames kept hold the whole loud middle.
        SampleEdits edits;
        edits.startFrame = 2500;
        edits.endFrame = 8000;
        edits.reverse = true;
        edits.gainDb = 2.0;
        edits.fadeInMs = 1.0;
        edits.fadeOutMs = 20.0;
        return edits;
    }

    Options withChoices (Mono mono, Resampler resampler)
    {
        Options options;
        options.mono = mono;
        options.resampler = resampler;
        return options;
    }

    struct EditCase
    {
        const char* name;
        SampleEdits edits;
        Options options;
        // Expected of the writer's result and of the reference alike.
        bool gainLimited;
    };
}

//==============================================================================
TEST (SampleEdits, EachEditWritesWhatThePlainStepsWrite)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, stereoSource(), sourceRate, 24);
    const auto sample = load (source);
    ASSERT_NE (sample, nullptr);

    // Empty braces mean default options. With 200 ms of source, the two 100 ms fades meet exactly
    // in the middle, while 5000 ms and 300 ms each exceed the whole sample. The cut from 9000 to
    // 20000 has to end at 9600, which leaves 600 frames.
    const EditCase cases[] = {
        { "start cut", cut (1000, std::nullopt), {}, false },
        { "end cut", cut (0, 5000), {}, false },
        { "start and end cut in the loud middle", cut (3500, 5500), {}, false },
        { "cut past the end is clamped", cut (9000, 20000), {}, false },
        { "reverse", reversed(), {}, false },
        { "gain down", gain (-6.0), {}, false },
        { "gain up within full scale", gain (3.0), {}, false },
        { "gain past full scale is limited", gain (12.0), {}, true },
        { "fade in of 1 ms", fades (1.0, 0.0), {}, false },
        { "fade out of 1 ms", fades (0.0, 1.0), {}, false },
        { "fades of 100 ms", fades (100.0, 100.0), {}, false },
        { "fades longer than the sample", fades (5000.0, 300.0), {}, false },
        { "fade of 0 ms with a cut", [] { auto e = cut (100, 9000); e.fadeInMs = 0.0; return e; }(), {}, false },
        { "everything", everything(), {}, false },
        { "everything, mono from mix", everything(), withChoices (Mono::mix, Resampler::standard), false },
        { "everything, left", everything(), withChoices (Mono::left, Resampler::standard), false },
        { "everything, right", everything(), withChoices (Mono::right, Resampler::standard), false },
        { "everything, high quality", everything(), withChoices (Mono::first, Resampler::highQuality), false },
        { "everything, high quality from mix", everything(), withChoices (Mono::mix, Resampler::highQuality), false },
        { "limited gain, cut, right, high quality",
          [] { auto e = cut (4000, 5000); e.gainDb = 6.0; return e; }(), withChoices (Mono::right, Resampler::highQuality), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both names are used again for each case, so every write has to replace the file before
        // it.
        const auto actual = temp.getChildFile ("actual.wav");
        const auto expected = temp.getChildFile ("expected.wav");

        // Writer and reference start from the same loaded sample, so a difference in the bytes
        // comes from editing or converting, not from loading.
        const auto written = Vesk::writeSampleFile (*sample, c.edits, actual, c.options);
        const auto limited = EditReference::writeEditedOnePass (*sample, c.edits, c.options, expected);

        EXPECT_TRUE (written.written);
        EXPECT_EQ (written.gainLimited, c.gainLimited);
        EXPECT_EQ (limited, c.gainLimited);
        ConversionReference::expectSameBytes (actual, expected);
    }
}

TEST (SampleEdits, ALimitedGainPeaksAtFullScaleAndAFadeInStartsSilent)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    // At 44100 Hz the file has the rate that the card's samples have, and 44 frames are about 1
    // ms.
    TestFixtures::writeWav (source, stereoSource(), 44100.0, 24);
    const auto sample = load (source);
    ASSERT_NE (sample, nullptr);

    // 20 dB is a factor of 10, which would take the 0.9 peak to 9, so the gain has to be limited.
    auto edits = gain (20.0);
    edits.fadeInMs = 10.0;
    const auto target = temp.getChildFile ("loud.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (*sample, edits, target).gainLimited);

    const auto audio = TestFixtures::readAudio (target);
    EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 1.0f, 0.01f);
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);
    // These 44 frames are the first tenth of the 10 ms fade. Unfaded, the quiet opening would
    // already reach a third of the loud middle's level here, which is more than 0.2.
    EXPECT_LT (audio.getMagnitude (0, 0, 44), 0.2f);
}

TEST (SampleEdits, NoEditAndAWholeRegionWriteTheUneditedBytes)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, stereoSource(), sourceRate, 24);
    const auto sample = load (source);
    ASSERT_NE (sample, nullptr);

    const auto plain = temp.getChildFile ("plain.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (*sample, plain));

    EXPECT_TRUE (SampleEdits().isIdentity());
    // isIdentity is given no sample and so cannot know that 9600 is the whole length. A region
    // that happens to cover everything still counts as an edit, and only the bytes below show that
    // it changes nothing.
    EXPECT_FALSE (cut (0, sourceFrames).isIdentity());

    for (const auto& edits : { SampleEdits(), cut (0, sourceFrames), gain (0.0) })
    {
        const auto edited = temp.getChildFile ("edited.wav");
        ASSERT_TRUE (Vesk::writeSampleFile (*sample, edits, edited).written);
        ConversionReference::expectSameBytes (edited, plain);
    }
}

TEST (SampleEdits, AnEditedSampleReadBackFromTheCardIsAPlainModuleSampleAndEditsOfItAreConverted)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, stereoSource(), sourceRate, 24);

    Vesk::Bank bank;
    // Channel 1 is exported with edits and channel 2 with none, the edits left at their defaults.
    bank.channel (1) = { load (source), "Edited", everything() };
    bank.channel (2) = { load (source), "Plain" };
    const auto card = temp.getChildFile ("card");
    ASSERT_TRUE (card.createDirectory().wasOk());
    ASSERT_TRUE (Vesk::exportBank (bank, card).wasOk());

    // The path is made of the bank's folder, the channel number and the sample's name. readBank
    // takes the bank's folder, not the card's.
    const auto written = card.getChildFile ("Bank 1/1/Edited.wav");
    const auto read = Vesk::readBank (card.getChildFile ("Bank 1"));
    ASSERT_TRUE (read.isBank);
    const auto& roundTrip = read.bank.channel (1).sample;
    ASSERT_NE (roundTrip, nullptr);
    // These three checks are the premise for the next step: a sample already in the module's form
    // should be written again without any change.
    EXPECT_TRUE (roundTrip->exportsUnchanged);
    EXPECT_EQ (roundTrip->numChannels, 1);
    EXPECT_EQ (roundTrip->sourceRate, 44100.0);

    const auto again = temp.getChildFile ("again.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (*roundTrip, again));
    ConversionReference::expectSameBytes (again, written);

    // With an edit the card's sample is converted, not copied.
    const auto reversedAgain = temp.getChildFile ("reversed.wav");
    const auto expected = temp.getChildFile ("expected.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (*roundTrip, reversed(), reversedAgain).written);
    // The returned limiting flag is of no interest here, since reversing adds no gain.
    EditReference::writeEditedOnePass (*roundTrip, reversed(), {}, expected);
    ConversionReference::expectSameBytes (reversedAgain, expected);

    const auto forwards = TestFixtures::readAudio (written);
    const auto backwards = TestFixtures::readAudio (reversedAgain);
    // Equal lengths are needed for the mirrored index below. Exact reversal puts frame f at N - 1
    // - f; two frames of delay make that N - 1 - (f - 2) = N + 1 - f. A frame below 2 would index
    // past the end. The tolerance is two 16-bit steps.
    ASSERT_EQ (backwards.getNumSamples(), forwards.getNumSamples());
    // The standard resampler is two frames late, backwards as forwards.
    for (const auto frame : { 100, 2000, 4000 })
        EXPECT_NEAR (backwards.getSample (0, frame), forwards.getSample (0, forwards.getNumSamples() + 1 - frame), 2.0f / 32768.0f);
}

TEST (SampleEdits, AnExportNamesTheChannelsWhoseGainWasLimited)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, stereoSource(), sourceRate, 16);

    Vesk::Bank bank;
    // Channels 1 and 4 stay empty and channel 3 is turned down, so the expected list has gaps and
    // a channel's position in it cannot pass for its number.
    bank.channel (2) = { load (source), "Loud", gain (10.0) };
    bank.channel (3) = { load (source), "Quiet", gain (-10.0) };
    bank.channel (5) = { load (source), "Louder", gain (4.0) };
    const auto result = Vesk::exportBank (bank, temp.folder);

    ASSERT_TRUE (result.wasOk());
    EXPECT_EQ (result.channelsWithGainLimited, (juce::Array<int> { 2, 5 }));
}

//==============================================================================
namespace
{
    constexpr int onset = 5000;
    // 13230 frames are 300 ms at 44100 Hz, ten time constants of the hit's 30 ms decay. By then it
    // is down to 0.8 * exp (-10), about 0.00004 and below the noise. Another 2000 frames of noise
    // follow before the silence.
    constexpr int trailingSilenceStart = 5000 + 13230 + 2000;

    /** A drum as a recording gives it: digital silence, low noise, a decaying
        hit from onset, its tail in the noise, then digital silence again. */
    juce::AudioBuffer<float> drum()
    {
        // 0.0002 is about 72 dB under the 0.8 hit, so the 70 dB threshold tried below still lies
        // above the noise.
        const auto noise = TestFixtures::makeNoise (1, trailingSilenceStart + 3000, 0.0002f, 7);

        return TestFixtures::makeSignal (1, trailingSilenceStart + 3000, [&] (int, int frame)
        {
            if (frame < 2000 || frame >= trailingSilenceStart)
                return 0.0f;

            auto value = noise.getSample (0, frame);

            if (frame >= onset)
            {
                const auto t = (double) (frame - onset) / 44100.0;
                // The sine starts at zero, so the hit rises from the noise without a jump and the
                // first frame over a threshold comes slightly after onset.
                value += (float) (0.8 * std::exp (-t / 0.03) * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t));
            }

            return value;
        });
    }

    std::optional<Vesk::SilenceTrim> trimOf (const juce::AudioBuffer<float>& audio, const juce::File& file,
                                             const Options& options = {}, double thresholdDb = Vesk::defaultSilenceThresholdDb)
    {
        TestFixtures::writeWav (file, audio, 44100.0, 24);
        const auto sample = load (file);
        // A failed load gives no trim either, but load has then recorded a failure, so a test that
        // expects no trim cannot pass by that route.
        return sample != nullptr ? Vesk::findSilenceTrim (*sample, thresholdDb, options) : std::nullopt;
    }
}

TEST (SilenceTrim, ADrumIsCutWithinAMillisecondOfItsOnsetAndAfterItsTail)
{
    ScopedTempFolder temp;
    const auto trim = trimOf (drum(), temp.getChildFile ("drum.wav"));

    ASSERT_TRUE (trim.has_value());
    // 44 frames are just under 1 ms. The next check makes the tolerance one-sided: the cut may
    // come early but must not take off any of the hit.
    EXPECT_LE (std::abs (trim->startFrame - onset), 44);
    EXPECT_LE (trim->startFrame, onset);
    // 4410 frames are 100 ms. The hit is then still at 0.8 * exp (-3.3), about 0.03, and belongs
    // to the sound.
    EXPECT_GT (trim->endFrame, onset + 4410);
    EXPECT_LT (trim->endFrame, trailingSilenceStart);

    // A lower threshold keeps more of the tail.
    const auto deeper = trimOf (drum(), temp.getChildFile ("drum.wav"), {}, 70.0);
    ASSERT_TRUE (deeper.has_value());
    EXPECT_GT (deeper->endFrame, trim->endFrame);
}

TEST (SilenceTrim, TheThresholdIsTakenFromTheChannelThatIsExported)
{
    ScopedTempFolder temp;
    juce::AudioBuffer<float> stereo (2, drum().getNumSamples());
    // A new AudioBuffer holds undefined values, so the left channel has to be cleared to be
    // silent.
    stereo.clear();
    stereo.copyFrom (1, 0, drum(), 0, 0, stereo.getNumSamples());

    // The default options export the left channel, which is silent, so there is nothing to trim
    // to, although the right one holds a drum.
    EXPECT_FALSE (trimOf (stereo, temp.getChildFile ("right.wav")).has_value());

    const auto right = trimOf (stereo, temp.getChildFile ("right.wav"), withChoices (Mono::right, Resampler::standard));
    ASSERT_TRUE (right.has_value());
    EXPECT_LE (std::abs (right->startFrame - onset), 44);
}

TEST (SilenceTrim, SilenceAndASoundThatFillsTheSampleAreNotCut)
{
    ScopedTempFolder temp;
    juce::AudioBuffer<float> silence (1, 4410);
    silence.clear();
    EXPECT_FALSE (trimOf (silence, temp.getChildFile ("silence.wav")).has_value());

    // A square wave is loud from its first frame to its last. A sine would start at zero and could
    // lose a few frames.
    const auto square = TestFixtures::makeSignal (1, 4410, [] (int, int frame) { return (frame / 50) % 2 == 0 ? 0.9f : -0.9f; });
    EXPECT_FALSE (trimOf (square, temp.getChildFile ("square.wav")).has_value());

    auto thenSilence = square;
    // 3000 + 1410 = 4410, so the silence reaches the end. The last loud frame is 2999, and the
    // trim's end is one past it.
    thenSilence.clear (0, 3000, 1410);
    const auto trim = trimOf (thenSilence, temp.getChildFile ("then silence.wav"));
    ASSERT_TRUE (trim.has_value());
    EXPECT_EQ (trim->startFrame, 0);
    EXPECT_EQ (trim->endFrame, 3000);
}
