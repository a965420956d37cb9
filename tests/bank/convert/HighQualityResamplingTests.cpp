/*
 * Measures the high-quality resampler through the files it writes: how far it suppresses tones
 * above the new band, how level it keeps those inside, how many frames it makes and where a sound
 * starts. Generated signals are converted at unity gain to the module's 44100 Hz and read back,
 * then examined by spectrum, length or peak position. The standard resampler serves as a contrast
 * for the aliasing. The last test holds both resamplers to a reference that converts in one pass,
 * byte for byte.
 */
#include "bank/convert/SampleConversion.h"

#include "ConversionReference.h"
#include "Spectrum.h"
#include "SyntheticReader.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Options = Vesk::ConversionOptions;

namespace
{
    Options withChoices (Options::Resampler resampler, Options::MonoSource mono = Options::MonoSource::first)
    {
        Options options;
        options.resampler = resampler;
        options.mono = mono;
        return options;
    }

    // Default options stand for the standard path here, so a change of the defaults would change
    // what the "standard" row below measures.
    const Options standard;
    const Options highQuality = withChoices (Options::Resampler::highQuality);

    using Signal = std::function<float (juce::int64)>;

    /** Converts a generated mono float source at unity gain and reads the written file back. */
    juce::AudioBuffer<float> convertGenerated (juce::int64 numFrames, double rate, const Signal& signal,
                                               const Options& options, const juce::File& target)
    {
        SyntheticReader reader (numFrames, rate, signal);
        EXPECT_TRUE (Vesk::writeModuleSample (reader, rate, 1.0f, {}, target, options));
        return TestFixtures::readAudio (target);
    }

    /** A sine that fades in and out over 10 ms, so that it holds no
        frequency but its own, at any level that can be measured here. */
    Signal fadedSine (double frequency, double rate, juce::int64 numFrames, float amplitude)
    {
        // The returned signal outlives this call, so it captures its parameters by value.
        return [=] (juce::int64 frame)
        {
            // At 96000 Hz the fade lasts 960 frames: the gain is 0 on the first and last frame,
            // 0.5 at 480 frames from either edge and 1 from 960 on. A hard edge would spread
            // energy over the spectrum and hide a weak alias.
            const auto fadeFrames = rate / 100.0;
            const auto fromEdge = (double) juce::jmin (frame, numFrames - 1 - frame);
            const auto fade = fromEdge < fadeFrames ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fromEdge / fadeFrames) : 1.0;
            return (float) (amplitude * fade * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) frame / rate));
        };
    }

    // Gives null if no basic format can read the file, so callers check before they use the
    // reader, which is theirs to own.
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    // Compares magnitudes, so a negative peak counts like a positive one; of equal peaks the first
    // wins.
    int loudestFrame (const juce::AudioBuffer<float>& audio)
    {
        const auto* samples = audio.getReadPointer (0);
        return (int) (std::max_element (samples, samples + audio.getNumSamples(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); }) - samples);
    }
}

//==============================================================================
TEST (HighQualityResampling, RejectsWhatWouldFoldBackAndKeepsThePassBand)
{
    // As a lower bound this lets through a level however low, for a resampler that is meant to
    // leave nothing of the tone.
    constexpr auto nothing = -std::numeric_limits<double>::infinity();
    // The alias bounds enclose the loudest bin in dB, and the pass-band error is the distance in
    // dB allowed from the tone's own level.
    struct Case { const char* name; Options options; double worstAliasAtMost, worstAliasAtLeast, passBandErrorAtMost; };
    const Case cases[] = {
        // Without a low-pass filter a 30 kHz tone folds back to 14.1 kHz nearly whole.
        { "standard",     standard,    0.0,    -6.0,    0.01 },
        { "high-quality", highQuality, -120.0, nothing, 0.01 },
    };

    ScopedTempFolder temp;
    constexpr double rate = 96000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // 30 kHz at the module's level, half a second; the worst bin over the whole file.
        constexpr juce::int64 aliasFrames = 48000;
        // Half a second at 96000 Hz must give 22050 frames. Over that length a bin is 44100 /
        // 22050 = 2 Hz wide, so a folded 14.1 kHz tone lands on bin 7050.
        const auto alias = convertGenerated (aliasFrames, rate, fadedSine (30000.0, rate, aliasFrames, 0.67f),
                                             c.options, temp.getChildFile ("alias.wav"));
        ASSERT_EQ (alias.getNumSamples(), 22050);
        const auto aliasLevels = Spectrum::sineLevels (alias.getReadPointer (0), (size_t) alias.getNumSamples());
        const auto worst = std::max_element (aliasLevels.begin(), aliasLevels.end());
        EXPECT_LE (*worst, c.worstAliasAtMost);
        // This bound matters for the standard row: a tone of 0.67 is -3.5 dB, so an alias above -6
        // dB proves that the measurement can see one at all.
        EXPECT_GE (*worst, c.worstAliasAtLeast);

        // Near 1 kHz, on a bin of the 16384-frame window in the middle of the file.
        constexpr int window = 16384, bin = 372;
        // 372 * 44100 / 16384 is about 1001.3 Hz. The frequency is set by the output rate, because
        // the spectrum is taken after conversion.
        constexpr double frequency = bin * 44100.0 / window;
        constexpr float amplitude = 0.5f;
        const auto tone = convertGenerated (96000, rate, fadedSine (frequency, rate, 96000, amplitude),
                                            c.options, temp.getChildFile ("tone.wav"));
        ASSERT_EQ (tone.getNumSamples(), 44100);
        // The second argument of getReadPointer is a start frame, not a length. The window covers
        // frames 16384 to 32767 of 44100, clear of the 441-frame fades at both ends.
        const auto toneLevels = Spectrum::sineLevels (tone.getReadPointer (0, window), (size_t) window);
        EXPECT_NEAR (toneLevels[bin], 20.0 * std::log10 (amplitude), c.passBandErrorAtMost);
    }
}

TEST (HighQualityResampling, WritesAsManyFramesAsTheStandardPath)
{
    struct Case { double rate; juce::int64 numFrames; };
    // Besides common rates the rows take in single-frame sources, very low and very high rates,
    // and lengths that don't convert to a whole number of frames.
    const Case cases[] = {
        { 1000.0, 1000 },    { 8000.0, 1 },        { 8000.0, 48000 },    { 11025.0, 100003 },
        { 22050.0, 1000 },   { 32000.0, 48000 },   { 44100.0, 100003 },  { 48000.0, 1 },
        { 48000.0, 48000 },  { 96000.0, 100003 },  { 192000.0, 1000 },   { 768000.0, 100003 },
        // The plan's single-float count is one frame more than libsoxr gives by itself.
        { 12345.0, 1906808 },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.numFrames) + " frames");
        const auto out = convertGenerated (c.numFrames, c.rate, [] (juce::int64 i) { return i % 7 == 0 ? 0.5f : -0.25f; },
                                           highQuality, temp.getChildFile ("out.wav"));
        // The expected count comes from the plan, not from a figure written here, so the
        // resampler's output has to be fitted to the plan whatever its own count would be.
        EXPECT_EQ (out.getNumSamples(), Vesk::planResampling (c.numFrames, c.rate).numOutputFrames);
    }
}

TEST (HighQualityResampling, StartsASoundOnTheFirstFrameWithoutLatency)
{
    // A click at a source frame peaks at the output frame of the same instant.
    struct Case { double rate; juce::int64 clickFrame; int expectedPeakFrame; };
    // The expected frame is clickFrame * 44100 / rate: 4000 frames at 8000 Hz are half a second,
    // which is frame 22050. The rows are chosen to give whole frames, so the peak can't fall
    // between two.
    const Case cases[] = {
        { 44100.0, 1000,  1000 },
        { 96000.0, 48000, 22050 },
        { 48000.0, 48000, 44100 },
        { 22050.0, 11025, 22050 },
        { 8000.0,  4000,  22050 },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // With twice the click's position as length, the filter has about as much source after the
        // click as before it.
        const auto out = convertGenerated (2 * c.clickFrame, c.rate, [&] (juce::int64 i) { return i == c.clickFrame ? 0.9f : 0.0f; },
                                           highQuality, temp.getChildFile ("click.wav"));
        EXPECT_EQ (loudestFrame (out), c.expectedPeakFrame);
    }

    // At the module's own rate the source comes through untouched.
    const auto source = temp.getChildFile ("44k.wav");
    TestFixtures::writeWav (source, TestFixtures::makeNoise (1, 5000, 0.9f), 44100.0);
    const auto reader = openReader (source);
    ASSERT_NE (reader, nullptr);
    // Unity gain is part of the check: another gain would alter the samples even without
    // resampling. The exact comparison below also needs a source whose values the written file can
    // hold.
    ASSERT_TRUE (Vesk::writeModuleSample (*reader, 44100.0, 1.0f, {}, temp.getChildFile ("same.wav"), highQuality));

    const auto in = TestFixtures::readAudio (source);
    const auto out = TestFixtures::readAudio (temp.getChildFile ("same.wav"));
    // The loop below indexes both buffers by the input's length, so unequal lengths must stop the
    // test here.
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());

    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i)) << "frame " << i;
}

TEST (HighQualityResampling, BlockByBlockIsFrameForFrameTheOnePassConversion)
{
    using Mono = Options::MonoSource;
    using Resampler = Options::Resampler;
    struct Case { const char* description; double rate; int numChannels; int bits; float gain; Options options; };
    // The rows vary rate, channel count, bit depth, gain and mono choice together. A gain of 1.9
    // on a mix of noise at 0.8 and 0.5 can reach 0.65 * 1.9 = 1.235, so clipping is compared too.
    const Case cases[] = {
        { "8000 Hz",                            8000.0,   1, 16, 1.0f, withChoices (Resampler::highQuality) },
        { "22050 Hz, mix of two",               22050.0,  2, 16, 0.8f, withChoices (Resampler::highQuality, Mono::mix) },
        { "44100 Hz, right",                    44100.0,  2, 24, 1.0f, withChoices (Resampler::highQuality, Mono::right) },
        { "96000 Hz, 24-bit, mix, clipping",    96000.0,  2, 24, 1.9f, withChoices (Resampler::highQuality, Mono::mix) },
        { "192000 Hz, float, left",             192000.0, 1, 32, 1.1f, withChoices (Resampler::highQuality, Mono::left) },
        { "standard at 48000 Hz, mix of three", 48000.0,  3, 24, 1.2f, withChoices (Resampler::standard, Mono::mix) },
        { "standard at 32000 Hz, right",        32000.0,  2, 16, 0.9f, withChoices (Resampler::standard, Mono::right) },
    };

    ScopedTempFolder temp;
    // The source has to be longer than one conversion block, or there would be no block boundary
    // to get wrong.
    constexpr int sourceFrames = 150000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto source = temp.getChildFile ("source.wav");
        auto audio = TestFixtures::makeNoise (c.numChannels, sourceFrames, 0.8f, (juce::int64) c.rate);

        // Channel 0 keeps its louder noise and the others get noise of their own seed. With equal
        // channels a conversion that took the wrong one would still match.
        for (int channel = 1; channel < c.numChannels; ++channel)
            audio.copyFrom (channel, 0, TestFixtures::makeNoise (1, sourceFrames, 0.5f, channel), 0, 0, sourceFrames);

        TestFixtures::writeWav (source, audio, c.rate, c.bits);

        // Each conversion has its own reader, so neither depends on where the other left off. Both
        // readers are closed at the end of the round, before the next one writes the same source
        // file.
        const auto blockReader = openReader (source);
        const auto onePassReader = openReader (source);
        ASSERT_NE (blockReader, nullptr);
        ASSERT_NE (onePassReader, nullptr);
        ASSERT_TRUE (Vesk::writeModuleSample (*blockReader, c.rate, c.gain, {}, temp.getChildFile ("blocks.wav"), c.options));
        // The reference gets the same rate, gain and options as the call above; a difference in
        // the arguments would show up as a difference in the bytes.
        ConversionReference::writeOnePass (*onePassReader, c.rate, c.gain, {}, temp.getChildFile ("one-pass.wav"), c.options);

        ConversionReference::expectSameBytes (temp.getChildFile ("blocks.wav"), temp.getChildFile ("one-pass.wav"));
    }
}
