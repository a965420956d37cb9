/*
 * Plays files through the preview engine's browser and pulls the mixed output by hand, with no
 * audio device. play() only starts the work: the file is rendered first, and the outcome arrives
 * through onStarted or onProblem while the message loop runs, so the tests pump the loop before
 * they look at the recorded file, the problem or the sound.
 */
#include "bank/browse/Audition.h"
#include "gui/preview/PreviewEngine.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using namespace TestFixtures;

namespace
{
    /** The engine mixed as a device at the module's rate would pull it. */
    class BrowserPreview : public testing::Test
    {
    protected:
        // Declared before the engine, so the engine is destroyed first and the folder outlasts it.
        ScopedTempFolder temp;
        Vesk::PreviewEngine engine;
        juce::File lastStarted;
        juce::String lastProblem;

        BrowserPreview()
        {
            engine.prepareToPlay (SlotTestHelpers::deviceBlock, SlotTestHelpers::deviceRate);
            // Each callback overwrites the last value, so a start that arrives late replaces the
            // right one and shows.
            engine.browser().onStarted = [this] (const juce::File& file) { lastStarted = file; };
            engine.browser().onProblem = [this] (const juce::File&, const juce::String& problem) { lastProblem = problem; };
        }

        ~BrowserPreview() override
        {
            engine.releaseResources();
        }

        juce::File writeSine (const juce::String& name, double frequency, double rate, float peak)
        {
            const auto file = temp.getChildFile (name);
            // Half a second in two channels: at 96000 Hz that is 48000 frames.
            writeWav (file, makeSine (2, (int) rate / 2, rate, frequency, peak), rate, 24);
            return file;
        }

        // The buffer is not cleared beforehand, so silence has to be written by the engine.
        juce::AudioBuffer<float> mix (int numSamples)
        {
            juce::AudioBuffer<float> output (2, numSamples);
            engine.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
            return output;
        }
    };
}

TEST_F (BrowserPreview, PlaysTheFileAsTheExportWritesItAtTheSlotsLevel)
{
    const auto file = writeSine ("quiet 96k.wav", 1000.0, 96000.0, 0.1f);
    engine.browser().play (file, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lastStarted == file; }, 20000));

    const auto audition = temp.getChildFile ("expected.wav");
    ASSERT_TRUE (Vesk::writeAudition (file, audition, {}).written);
    const auto expected = readAudio (audition);

    // The first block pulled since the start, so output frame i lines up with frame i of the
    // expected file. Both channels are compared with its channel 0 at half level: 0.1 there must
    // come out as 0.05.
    const auto output = mix (4096);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), 0.5f * expected.getSample (0, i), 1e-6f) << "channel " << c << ", frame " << i;
}

TEST_F (BrowserPreview, TheLastFileAskedForPlaysAndARefusedOneSaysWhy)
{
    const auto low = writeSine ("low.wav", 220.0, 44100.0, 0.5f);
    const auto high = writeSine ("high.wav", 1760.0, 44100.0, 0.5f);

    engine.browser().play (low, {});
    engine.browser().play (high, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lastStarted == high; }, 20000));
    // Gives a late start of the first file the chance to arrive, which would leave lastStarted at
    // low.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (lastStarted, high) << "a file overtaken by another never sounds";
    EXPECT_TRUE (engine.browser().isPlaying());

    const auto text = temp.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("no sound here"));
    engine.browser().play (text, {});
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lastProblem.isNotEmpty(); }, 20000));
    EXPECT_EQ (lastProblem, "not an audio file");
    EXPECT_FALSE (engine.browser().isPlaying());
    // The earlier file was still playing when the refused one was asked for, so this shows that a
    // refusal also ends the old sound.
    EXPECT_EQ (mix (512).getMagnitude (0, 512), 0.0f);
}

TEST_F (BrowserPreview, StopSilencesAFileStillBeingWritten)
{
    const auto file = writeSine ("tone.wav", 440.0, 48000.0, 0.5f);
    engine.browser().play (file, {});
    engine.browser().stop();

    // Waits for the rendering to end, then delivers what it posted; checking sooner would pass
    // even if the file started afterwards.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! engine.browser().isRendering(); }, 20000));
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (lastStarted, juce::File());
    EXPECT_EQ (mix (512).getMagnitude (0, 512), 0.0f);
}
