/*
 * Checks how a file's channels become the one channel that is written, and which peak sets its
 * gain. Sources with known channels are written to disk, loaded, exported with a mono choice and
 * read back. Loading measures the peaks, the choice picks the gain that brings a peak to 0.67, and
 * the export applies it. The last test compares the peaks measured at loading with those found in
 * a block of frames, which must agree exactly.
 */
#include "bank/card/BankExport.h"
#include "bank/convert/MonoSignal.h"
#include "bank/convert/SampleConversion.h"

#include "ConversionReference.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Options = Vesk::ConversionOptions;
using Mono = Options::MonoSource;
using Resampler = Options::Resampler;

namespace
{
    constexpr float oneStep = 1.0f / 32768.0f;

    Options withChoices (Mono mono, Resampler resampler = Resampler::standard)
    {
        Options options;
        options.mono = mono;
        options.resampler = resampler;
        return options;
    }

    // Can return null after a failed load. The check is an EXPECT because a fatal ASSERT can't be
    // used in a function that returns a value, so callers test the pointer themselves.
    std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file)
    {
        auto loaded = Vesk::loadSample (file);
        EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName() << ": " << loaded.failure.describeReason();
        return loaded.sample;
    }

    /** Exports the file's sample with the options and reads the written file back. */
    juce::AudioBuffer<float> exportWith (const juce::File& source, const Options& options, const juce::File& target)
    {
        const auto sample = load (source);

        // The failed load is already recorded; the empty buffer lets the caller go on to its own
        // checks without touching a null sample.
        if (sample == nullptr)
            return {};

        EXPECT_TRUE (Vesk::writeSampleFile (*sample, target, options));
        return TestFixtures::readAudio (target);
    }

    // An empty buffer gives -1, which no real peak can be. With 0 a failed export would pass the
    // checks for silence.
    float peakOf (const juce::AudioBuffer<float>& audio)
    {
        return audio.getNumSamples() > 0 ? audio.getMagnitude (0, 0, audio.getNumSamples()) : -1.0f;
    }
}

//==============================================================================
TEST (MonoSource, AMixOfOppositeChannelsIsSilenceAndKeepsUnityGain)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("opposite.wav");
    auto audio = TestFixtures::makeNoise (2, 20000, 0.8f);
    // Channel 1 becomes a copy of channel 0 and is then negated, so each frame's sum is exactly
    // zero.
    audio.copyFrom (1, 0, audio, 0, 0, 20000);
    audio.applyGain (1, 0, 20000, -1.0f);

    // Float keeps the channels exact opposites, which JUCE's rounding to integers would not.
    TestFixtures::writeWav (source, audio, 48000.0, 32);

    const auto sample = load (source);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->mixPeak, 0.0f);
    // Normalising would divide 0.67 by this peak of zero, so a silent mix has to fall back to
    // unity gain.
    EXPECT_EQ (sample->gainFor (Mono::mix), 1.0f);

    for (const auto resampler : { Resampler::standard, Resampler::highQuality })
    {
        SCOPED_TRACE (Vesk::nameOf (resampler));
        const auto out = exportWith (source, withChoices (Mono::mix, resampler), temp.getChildFile ("mix.wav"));
        // Silence keeps its full length: 20000 frames at 48000 Hz still make 18375 at 44100 Hz.
        ASSERT_EQ (out.getNumSamples(), Vesk::planResampling (20000, 48000.0).numOutputFrames);
        EXPECT_EQ (peakOf (out), 0.0f);
    }

    // The first channel of the same file comes out loud, so the silence above is due to the mix
    // and not to an empty source.
    EXPECT_GT (peakOf (exportWith (source, {}, temp.getChildFile ("first.wav"))), 0.5f);
}

TEST (MonoSource, LeftAndRightOfAHardPannedFileTakeTheirOwnSide)
{
    struct Case { const char* name; bool toneOnLeft; Mono mono; bool writesTheTone; };
    // The mix row expects the full tone although averaging with a silent channel halves it to
    // 0.15: the mix is normalised on its own peak, and 0.67 / 0.15 makes up for the loss. First
    // means channel 0 even when that channel is silent.
    const Case cases[] = {
        { "left of a left-panned tone",   true,  Mono::left,  true },
        { "right of a left-panned tone",  true,  Mono::right, false },
        { "left of a right-panned tone",  false, Mono::left,  false },
        { "right of a right-panned tone", false, Mono::right, true },
        { "mix of a right-panned tone",   false, Mono::mix,   true },
        { "first of a right-panned tone", false, Mono::first, false },
    };

    ScopedTempFolder temp;
    constexpr int numFrames = 4410;
    // A cycle is 100 frames long, so the sampled peak comes at or very near 0.3, the value the
    // scale below divides by.
    const auto tone = TestFixtures::makeSine (1, numFrames, 44100.0, 441.0, 0.3f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> panned (2, numFrames);
        panned.clear();
        panned.copyFrom (c.toneOnLeft ? 0 : 1, 0, tone, 0, 0, numFrames);
        const auto source = temp.getChildFile ("panned.wav");
        TestFixtures::writeWav (source, panned, 44100.0, 24);

        const auto out = exportWith (source, withChoices (c.mono), temp.getChildFile ("out.wav"));
        ASSERT_EQ (out.getNumSamples(), numFrames);

        if (! c.writesTheTone)
        {
            // Exactly zero, not merely quiet: nothing of the other side may leak in.
            EXPECT_EQ (peakOf (out), 0.0f);
            continue;
        }

        // The tone at the module's level, two frames late as the Lagrange path writes it.
        const auto scale = 0.67f / 0.3f;

        // Output frame i holds source frame i - 2, so the comparison starts at 2; an earlier start
        // would read before the tone. Two steps of tolerance leave room for rounding in the source
        // and in the output.
        for (int i = 2; i < numFrames; ++i)
            ASSERT_NEAR (out.getSample (0, i), scale * tone.getSample (0, i - 2), 2 * oneStep) << "frame " << i;
    }
}

TEST (MonoSource, RightAndMixOfAMonoFileAreItsOnlyChannel)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("mono.wav");
    TestFixtures::writeWav (source, TestFixtures::makeNoise (1, 30000, 0.7f), 96000.0, 24);

    for (const auto resampler : { Resampler::standard, Resampler::highQuality })
    {
        const auto left = temp.getChildFile ("left.wav");
        // Left serves as the reference, and only the file matters, so the returned audio is
        // dropped.
        exportWith (source, withChoices (Mono::left, resampler), left);

        for (const auto mono : { Mono::right, Mono::mix })
        {
            SCOPED_TRACE (Vesk::nameOf (resampler) + ", " + Vesk::nameOf (mono));
            // The names of right and mix must differ from "left", or the export would overwrite
            // the reference and be compared with itself.
            const auto target = temp.getChildFile (Vesk::nameOf (mono) + ".wav");
            exportWith (source, withChoices (mono, resampler), target);
            ConversionReference::expectSameBytes (target, left);
        }
    }
}

TEST (MonoSource, AMixIsTheMeanOfEveryChannelNormalisedOnItsOwnPeak)
{
    ScopedTempFolder temp;
    constexpr int numFrames = 20000;
    juce::AudioBuffer<float> channels (3, numFrames);
    juce::AudioBuffer<float> mean (1, numFrames);

    // The channels get amplitudes of 0.3, 0.5 and 0.7 and seeds 5, 6 and 7, so leaving one out or
    // weighting it wrongly changes the mean.
    for (int c = 0; c < 3; ++c)
        channels.copyFrom (c, 0, TestFixtures::makeNoise (1, numFrames, 0.3f + 0.2f * (float) c, c + 5), 0, 0, numFrames);

    // The order of the additions and the multiplication by a rounded third matter: the result is
    // compared for equality, and another order or a division could differ in the last bit.
    for (int i = 0; i < numFrames; ++i)
        mean.setSample (0, i, (channels.getSample (0, i) + channels.getSample (1, i) + channels.getSample (2, i)) * (1.0f / 3.0f));

    const auto three = temp.getChildFile ("three.wav");
    const auto single = temp.getChildFile ("mean.wav");
    // Both files are 32-bit, so the mean isn't rounded to an integer format before the two exports
    // are compared.
    TestFixtures::writeWav (three, channels, 32000.0, 32);
    TestFixtures::writeWav (single, mean, 32000.0, 32);

    const auto mixed = exportWith (three, withChoices (Mono::mix), temp.getChildFile ("mixed.wav"));
    const auto expected = exportWith (single, withChoices (Mono::left), temp.getChildFile ("expected.wav"));
    ASSERT_EQ (mixed.getNumSamples(), expected.getNumSamples());
    // Only a rough check, since resampling from 32000 Hz computes values between the source frames
    // and can miss or exceed the measured peak.
    EXPECT_NEAR (peakOf (mixed), 0.67f, 0.1f);

    for (int i = 0; i < mixed.getNumSamples(); ++i)
        ASSERT_EQ (mixed.getSample (0, i), expected.getSample (0, i)) << "frame " << i;
}

TEST (MonoSource, EachSourceIsWrittenAtTheGainOfWhatItWrites)
{
    // The left channel peaks at 0.4 (frame 100), the right at -0.6 (frame
    // 200); their mean at 0.3 (frame 100) and -0.3 (frame 200).
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, TestFixtures::makeSignal (2, 400, [] (int channel, int i)
    {
        // The channels peak on different frames, so the mix's peak can't be had from theirs: (0.4
        // + 0.2) / 2 = 0.3 on frame 100 and (0 - 0.6) / 2 = -0.3 on frame 200.
        if (i == 100)
            return channel == 0 ? 0.4f : 0.2f;

        return i == 200 && channel == 1 ? -0.6f : 0.0f;
    }), 44100.0, 24);

    struct Case { Mono mono; float gain, writtenPeak; };
    // For the first channel the gain is 0.67 / 0.6 = 1.117, which writes its own peak of 0.4 at
    // about 0.447. The other choices divide by their own peak and so reach 0.67.
    const Case cases[] = {
        // The first channel keeps the gain of the two channels' peak, as it always had.
        { Mono::first, 0.67f / 0.6f, 0.4f * 0.67f / 0.6f },
        { Mono::left,  0.67f / 0.4f, 0.67f },
        { Mono::right, 0.67f / 0.6f, 0.67f },
        { Mono::mix,   0.67f / 0.3f, 0.67f },
    };

    const auto sample = load (source);
    ASSERT_NE (sample, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (Vesk::nameOf (c.mono));
        EXPECT_NEAR (sample->gainFor (c.mono), c.gain, 1e-5f);
        // The source is already at 44100 Hz, so its single-frame peaks aren't smeared by a change
        // of rate and can be checked to one step.
        EXPECT_NEAR (peakOf (exportWith (source, withChoices (c.mono), temp.getChildFile ("out.wav"))), c.writtenPeak, oneStep);
    }
}

TEST (MonoSource, EachChoiceTakesItsChannelAndABlockHasThePeaksThatLoadingMeasured)
{
    // Channel 0 peaks at 0.4 (frame 10), channel 1 at -0.6 (frame 20), channel 2 at 0.9 (frame 30).
    struct Case { int numChannels; Mono mono; float ownPeak, normalisingPeak; };
    // The mix peaks at 0.3 for two and for three channels, by different frames: 0.6 / 2 on frame
    // 20 with two, 0.9 / 3 on frame 30 with three.
    const Case cases[] = {
        { 1, Mono::first, 0.4f, 0.4f },
        { 1, Mono::right, 0.4f, 0.4f },
        { 1, Mono::mix,   0.4f, 0.4f },
        { 2, Mono::first, 0.4f, 0.6f },
        { 2, Mono::left,  0.4f, 0.4f },
        { 2, Mono::right, 0.6f, 0.6f },
        { 2, Mono::mix,   0.3f, 0.3f },
        // A third channel counts in the mix alone: the first normalises on the first two.
        { 3, Mono::first, 0.4f, 0.6f },
        { 3, Mono::right, 0.6f, 0.6f },
        { 3, Mono::mix,   0.3f, 0.3f },
    };

    ScopedTempFolder temp;
    constexpr int numFrames = 64;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, " + Vesk::nameOf (c.mono));
        const auto source = temp.getChildFile ("source.wav");
        TestFixtures::writeWav (source, TestFixtures::makeSignal (c.numChannels, numFrames, [] (int channel, int i)
        {
            const float peaks[] = { 0.4f, -0.6f, 0.9f };
            // Channel 0 peaks on frame 10, channel 1 on 20 and channel 2 on 30, so no two peaks
            // add up or cancel in the mix.
            return i == 10 * (channel + 1) ? peaks[channel] : 0.0f;
        }), 44100.0, 32);

        const auto sample = load (source);
        ASSERT_NE (sample, nullptr);
        EXPECT_NEAR (Vesk::MonoSignal::peakOf (*sample, c.mono), c.ownPeak, 1e-6f);
        EXPECT_NEAR (Vesk::MonoSignal::normalisingPeakOf (*sample, c.mono), c.normalisingPeak, 1e-6f);

        // The whole source as one block: what a cut of all of it measures.
        juce::AudioBuffer<float> block (c.numChannels, numFrames);
        ASSERT_TRUE (sample->createReader()->read (block.getArrayOfWritePointers(), c.numChannels, 0, numFrames));
        // Room for a mix to be built in. It must live as long as the frames pointer below, which
        // can point into it, and so must the block.
        std::vector<float> mixSpace ((size_t) numFrames);
        const auto* frames = Vesk::MonoSignal::framesOf (block.getArrayOfReadPointers(), c.numChannels, c.mono,
                                                         mixSpace.data(), numFrames);
        const auto range = juce::FloatVectorOperations::findMinAndMax (frames, numFrames);
        // The larger of the maximum and the negated minimum is the absolute peak: the right
        // channel runs from -0.6 to 0 and gives 0.6. Equality is exact here, so both ways of
        // measuring must do the same arithmetic.
        EXPECT_EQ (juce::jmax (range.getEnd(), -range.getStart()), Vesk::MonoSignal::peakOf (*sample, c.mono));
        // The whole block goes in beside the chosen frames, because the first channel's
        // normalising peak of 0.6 lies in channel 1 and can't be found in the frames alone.
        EXPECT_EQ (Vesk::MonoSignal::normalisingPeakOf (block.getArrayOfReadPointers(), c.numChannels, c.mono, frames, numFrames),
                   Vesk::MonoSignal::normalisingPeakOf (*sample, c.mono));
    }
}
