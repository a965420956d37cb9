/*
 * Checks the play button's state machine and what the transport plays, first for plain samples and
 * then for samples with edits. A press changes the state at once to Starting or Stopping; Playing
 * and Stopped follow when the transport's change message arrives, so tests run the message loop
 * between a press and the settled state. Audio is taken either by a TransportPuller standing in
 * for the device or block by block in the test, where the exact frame matters. For edited slots
 * the frames heard are compared with the file the export writes, and a play asked for before the
 * edits' sound is ready waits for it.
 */
#include "gui/slot/SampleComponent.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using Vesk::SampleComponent;
using State = Vesk::SlotPreview::TransportState;
using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    // Makes failures readable: "Starting" instead of a number. A value outside the four falls out
    // of the switch and gives "?".
    const char* nameOf (State s)
    {
        switch (s)
        {
            case Vesk::SlotPreview::Stopped:  return "Stopped";
            case Vesk::SlotPreview::Starting: return "Starting";
            case Vesk::SlotPreview::Playing:  return "Playing";
            case Vesk::SlotPreview::Stopping: return "Stopping";
        }

        return "?";
    }

    class SlotTransport : public testing::Test
    {
    protected:
        // Writes a mono sine of the given length at the device's rate and shows it in the slot.
        // The length is cut to whole frames. A failed assertion only leaves this function, not the
        // test.
        void load (const juce::String& name, double seconds)
        {
            const auto file = temp.getChildFile (name);
            writeWav (file, makeSine (1, (int) (seconds * deviceRate), deviceRate, 441.0, 0.5f), deviceRate);
            ASSERT_TRUE (SlotTestHelpers::showLoadedFile (slot, file));
            ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
        }

        void click() { playButtonOf (slot).onClick(); }

        // Runs the message loop while it waits, since Playing and Stopped are only reached through
        // messages. Returns false when the time is up.
        bool waitForState (State s, int timeoutMs = 3000)
        {
            return runMessageLoopUntil ([&] { return slot.getPreview().getTransportState() == s; }, timeoutMs);
        }

        ScopedTempFolder temp;
        LoneSlot lone;
        SampleComponent& slot = lone.slot;
    };
}

//==============================================================================
TEST_F (SlotTransport, TransitionTable)
{
    enum Event { playButton, messageWhilePlaying, messageWhileNotPlaying };
    // With rewound set, the position must be exactly 0 afterwards; otherwise it must not have
    // fallen below the start position.
    struct Row { State from; Event event; State to; bool playsAfter; bool rewound; };

    // All four states meet all three events. A press asks for a start from Stopped or Stopping and
    // for a stop from Starting or Playing. A message follows what the transport does, whatever the
    // state was, and rewinds only when it leads to Stopped from another state.
    const Row rows[] = {
        { Vesk::SlotPreview::Stopped,  playButton,             Vesk::SlotPreview::Starting, true,  false },
        { Vesk::SlotPreview::Stopping, playButton,             Vesk::SlotPreview::Starting, true,  false },
        { Vesk::SlotPreview::Starting, playButton,             Vesk::SlotPreview::Stopping, false, false },
        { Vesk::SlotPreview::Playing,  playButton,             Vesk::SlotPreview::Stopping, false, false },
        { Vesk::SlotPreview::Stopped,  messageWhilePlaying,    Vesk::SlotPreview::Playing,  true,  false },
        { Vesk::SlotPreview::Starting, messageWhilePlaying,    Vesk::SlotPreview::Playing,  true,  false },
        { Vesk::SlotPreview::Stopping, messageWhilePlaying,    Vesk::SlotPreview::Playing,  true,  false },
        { Vesk::SlotPreview::Playing,  messageWhilePlaying,    Vesk::SlotPreview::Playing,  true,  false },
        { Vesk::SlotPreview::Starting, messageWhileNotPlaying, Vesk::SlotPreview::Stopped,  false, true },
        { Vesk::SlotPreview::Playing,  messageWhileNotPlaying, Vesk::SlotPreview::Stopped,  false, true },
        { Vesk::SlotPreview::Stopping, messageWhileNotPlaying, Vesk::SlotPreview::Stopped,  false, true },
        { Vesk::SlotPreview::Stopped,  messageWhileNotPlaying, Vesk::SlotPreview::Stopped,  false, false },
    };

    // Five seconds leave room to play on from second 1 without reaching the end, which would stop
    // the transport by itself.
    load ("long.wav", 5.0);
    TransportPuller device (slot.getPreview().getTransport());
    constexpr double startPosition = 1.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.from)) + " -> " + nameOf (row.to) + ", event " + juce::String ((int) row.event));

        // Entering the row's state moves the transport, so the transport is
        // set afterwards as it is in that state: playing after a start
        // request or a report of playing, idle otherwise.
        slot.getPreview().changeState (row.from);

        // For a press the transport has to match the state the row starts from. For a message it
        // has to match the event, because the callback asks the transport whether it plays: the
        // row from Stopped with messageWhilePlaying runs it although the state says Stopped.
        const auto transportPlays = row.event == playButton ? (row.from == Vesk::SlotPreview::Starting || row.from == Vesk::SlotPreview::Playing)
                                                            : row.event == messageWhilePlaying;
        slot.getPreview().getTransport().stop();
        slot.getPreview().getTransport().setPosition (startPosition);

        if (transportPlays)
            slot.getPreview().getTransport().start();

        // Both events are plain calls and the loop dispatches no messages, so what the stop, move
        // and start above may have posted cannot change the state between the event and the
        // checks.
        if (row.event == playButton)
            click();
        else
            slot.getPreview().changeListenerCallback (&slot.getPreview().getTransport());

        EXPECT_EQ (nameOf (slot.getPreview().getTransportState()), nameOf (row.to));
        EXPECT_EQ (slot.getPreview().getTransport().isPlaying(), row.playsAfter);

        // The device may pull blocks while the row runs, so a position that was not rewound may
        // have moved past 1.0.
        if (row.rewound)
            EXPECT_EQ (slot.getPreview().getTransport().getCurrentPosition(), 0.0);
        else
            EXPECT_GE (slot.getPreview().getTransport().getCurrentPosition(), startPosition);
    }

    juce::ChangeBroadcaster somethingElse;
    // With the transport idle and the state at Playing, a message from the transport would lead to
    // Stopped, as in the table. That the state stays shows that the sender is looked at.
    slot.getPreview().getTransport().stop();
    slot.getPreview().changeState (Vesk::SlotPreview::Playing);
    slot.getPreview().changeListenerCallback (&somethingElse);
    EXPECT_EQ (nameOf (slot.getPreview().getTransportState()), nameOf (Vesk::SlotPreview::Playing)) << "messages of other broadcasters are ignored";
}

TEST_F (SlotTransport, PlayAndStopFollowTheTransportsMessages)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.getPreview().getTransport());

    click();
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Starting);
    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Playing));
    ASSERT_TRUE (device.waitForBlocks (10));
    EXPECT_GT (slot.getPreview().getTransport().getCurrentPosition(), 0.0);

    click();
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopping);
    // The transport is idle as soon as the button is pressed, but the state stays at Stopping
    // until the message arrives. The rewind comes with that message too.
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());
    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Stopped));
    EXPECT_EQ (slot.getPreview().getTransport().getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, TwoQuickPressesStartAndStopAndEndStopped)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.getPreview().getTransport());

    // No message is dispatched between the two presses, so the second one finds the slot at
    // Starting and turns it to Stopping. By the time the messages arrive the transport is idle,
    // and they lead to Stopped.
    click();
    click();
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopping);

    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Stopped));
    // Delivers whatever is still queued, to show that no late message of the start brings the slot
    // back to Playing.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopped);
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());
    EXPECT_EQ (slot.getPreview().getTransport().getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, EndOfTheSampleStopsAndRewinds)
{
    load ("short.wav", 0.1);
    slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);

    click();
    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Playing));

    // Stands in for the audio thread: 0.1 s is under 20 blocks.
    for (int i = 0; i < 40 && slot.getPreview().getTransport().isPlaying(); ++i)
        pullBlock (slot.getPreview().getTransport());

    ASSERT_FALSE (slot.getPreview().getTransport().isPlaying());
    // The position stays near the end, 0.1 s, until the message that leads to Stopped rewinds it.
    EXPECT_GT (slot.getPreview().getTransport().getCurrentPosition(), 0.09);

    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Stopped));
    EXPECT_EQ (slot.getPreview().getTransport().getCurrentPosition(), 0.0);
    slot.getPreview().getTransport().releaseResources();
}

TEST_F (SlotTransport, LoadingDuringPlaybackKeepsTheStateAndTheNextPressesRestart)
{
    load ("first.wav", 5.0);
    TransportPuller device (slot.getPreview().getTransport());

    click();
    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Playing));

    load ("second.wav", 5.0);
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Playing) << "the silent switch sends no message";

    // The state still says Playing, so this press asks for a stop of a transport that is already
    // idle. It takes the next press, from Stopping, to start the new sample.
    click();
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopping);
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopping) << "stopping an idle transport sends no message";

    click();
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Starting);
    EXPECT_TRUE (slot.getPreview().getTransport().isPlaying());
    // The device keeps pulling, so the position may already have left 0; below 0.1 s it cannot
    // have carried on from the old sample.
    EXPECT_LT (slot.getPreview().getTransport().getCurrentPosition(), 0.1) << "the new sample starts from its beginning";
    EXPECT_TRUE (waitForState (Vesk::SlotPreview::Playing));
}

TEST_F (SlotTransport, NewSampleLoadedDuringPlaybackStartsFromItsFirstFrame)
{
    // The audio thread is stood in for by direct pulls, so the block that the
    // transport still takes from a source switched in while playing comes
    // exactly where the device would take it.
    load ("first.wav", 1.0);
    slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);
    pullBlock (slot.getPreview().getTransport());
    click();
    ASSERT_TRUE (waitForState (Vesk::SlotPreview::Playing));
    pullBlock (slot.getPreview().getTransport());

    load ("second.wav", 1.0);
    // Pulled before the presses, so that the block the transport still takes after the switch is
    // behind it when the new play begins.
    pullBlock (slot.getPreview().getTransport());

    // The first press goes from Playing to Stopping and the second to Starting, as no message has
    // arrived in between.
    click();
    click();
    ASSERT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Starting);
    EXPECT_EQ (slot.getPreview().getTransport().getCurrentPosition(), 0.0) << "the attack of the new sample would be skipped";

    const auto firstBlock = pullBlock (slot.getPreview().getTransport());
    // Frame 1 is compared because a sine's frame 0 is zero at whatever gain, which would match
    // even the wrong level. The expected value is the sine of 441 Hz one frame in, at amplitude
    // 0.5, times the transport's gain.
    const auto expectedFirst = slot.getPreview().getTransport().getGain() * 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * 1 / deviceRate);
    EXPECT_NEAR (firstBlock.getSample (0, 1), expectedFirst, 1e-4f);
    slot.getPreview().getTransport().releaseResources();
}

//==============================================================================
namespace
{
    using Vesk::SampleEdits;

    /** A slot of an editor holding a second of 48 kHz stereo noise: what the
        export writes of it is resampled, mono and normalised, so nothing of
        it can pass for the source. The transport stands where the device
        would take it, pulled block by block. */
    class EditedSlotPreview : public testing::Test
    {
    protected:
        static constexpr double sourceRate = 48000.0;

        void SetUp() override
        {
            const auto file = temp.getChildFile ("noise.wav");
            writeWav (file, makeNoise (2, (int) sourceRate, 0.3f, 11), sourceRate);
            ASSERT_TRUE (loadAndWait (slot, file));
            slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);

            // As a running device does, the transport has taken the sample's
            // own gain: the edits' sound, at unity, must not ramp from it.
            pullBlock (slot.getPreview().getTransport());
        }

        void TearDown() override    { slot.getPreview().getTransport().releaseResources(); }

        Vesk::EditorModel& model()  { return inEditor.editor.getModel(); }

        /** Edits the slot as the edit view does, and waits (bounded) until the slot has its sound. */
        bool edit (const SampleEdits& edits)
        {
            model().setSlotEdits (0, edits);
            return runMessageLoopUntil ([this] { return ! slot.getPreview().isRenderingEdits(); });
        }

        /** The export's file of the slot with these edits, read back. */
        juce::AudioBuffer<float> exported (const SampleEdits& edits)
        {
            const auto file = temp.getChildFile ("exported.wav");
            EXPECT_TRUE (Vesk::writeSampleFile (*model().slot (0).sample, edits, file, model().conversion()).written);
            return readAudio (file);
        }

        /** Pulls the next frames from the transport, as the device would. */
        juce::AudioBuffer<float> heard (int numFrames)
        {
            juce::AudioBuffer<float> frames (2, numFrames);

            for (int done = 0; done < numFrames; done += deviceBlock)
            {
                const auto length = juce::jmin (deviceBlock, numFrames - done);
                const auto block = pullBlock (slot.getPreview().getTransport(), length);

                for (int c = 0; c < 2; ++c)
                    frames.copyFrom (c, done, block, c, 0, length);
            }

            return frames;
        }

        /** Whether both output channels play the written frames from..from + count, from heard's first frame. */
        static testing::AssertionResult plays (const juce::AudioBuffer<float>& heardFrames, const juce::AudioBuffer<float>& written,
                                               int from = 0)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < heardFrames.getNumSamples(); ++i)
                    if (heardFrames.getSample (c, i) != written.getSample (0, from + i))
                        return testing::AssertionFailure() << "channel " << c << ", frame " << from + i << ": heard "
                                                           << heardFrames.getSample (c, i) << ", written " << written.getSample (0, from + i);

            return testing::AssertionSuccess();
        }

        void press()                { playButtonOf (slot).onClick(); }

        // Only for a slot at Starting or Playing: the button toggles, so from Stopped the press
        // would start a play instead.
        bool stopAndWait()
        {
            press();
            return runMessageLoopUntil ([this] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Stopped; });
        }

        ScopedTempFolder temp;
        SlotInEditor inEditor;
        SampleComponent& slot = inEditor.slot;
    };

    /** Frames 6000 to 30000, faded in over 20 ms and out over 50 ms, 4.5 dB down, reversed. */
    const SampleEdits cutReversedFadedQuieter { 6000, 30000, 20.0, 50.0, -4.5, true };
}

TEST_F (EditedSlotPreview, ThePlayButtonAndTheSlotsKeyPlayTheSoundAsTheExportWritesIt)
{
    SampleEdits limitedGain;
    // 24 dB is a factor of about 15.8, which would lift a value of 0.3 to about 4.75, far above
    // full scale, so the limit has to act.
    limitedGain.gainDb = 24.0;
    SampleEdits lastTenth;
    // Leaves 48000 - 43200 = 4800 frames, a tenth of a second.
    lastTenth.startFrame = 43200;

    Vesk::ConversionOptions highQualityMix;
    highQualityMix.resampler = Vesk::ConversionOptions::Resampler::highQuality;
    highQualityMix.mono = Vesk::ConversionOptions::MonoSource::mix;
    highQualityMix.dither = Vesk::ConversionOptions::Dither::tpdf;

    struct Case
    {
        const char* name;
        SampleEdits edits;
        Vesk::ConversionOptions options;
        bool byKey;
    };

    const Case cases[] = {
        { "cut, reversed, faded, quieter; play button", cutReversedFadedQuieter, {}, false },
        { "cut, reversed, faded, quieter; key 1", cutReversedFadedQuieter, {}, true },
        { "gain limited at full scale; key 1", limitedGain, {}, true },
        { "the last tenth; play button", lastTenth, {}, false },
        { "the last tenth, high quality, mixed, dithered; key 1", lastTenth, highQualityMix, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the edits, so that the sound rendered for them and the file exported below
        // use the same options.
        model().setConversion (c.options);
        ASSERT_TRUE (edit (c.edits));
        EXPECT_TRUE (slot.getPreview().isPlayingRender());

        if (c.byKey)
            EXPECT_TRUE (inEditor.editor.keyPressed (juce::KeyPress ('1')));
        else
            press();

        // The sound was ready before the press, so the transport has to play at once, without a
        // turn of the message loop.
        ASSERT_TRUE (slot.getPreview().getTransport().isPlaying());
        const auto written = exported (c.edits);
        // Writing the export pulls nothing from the transport, so the first frame heard is still
        // the first of the play. The whole length is compared, fade out included.
        EXPECT_TRUE (plays (heard (written.getNumSamples()), written));

        ASSERT_TRUE (stopAndWait());
        // Takes back the edits, the last step made. Otherwise the second case would set the same
        // edits as the first and the slot would have nothing new to render.
        model().undo();
    }
}

TEST_F (EditedSlotPreview, APlayWaitsForTheEditsSoundAndUndoneEditsPlayTheSampleAsBefore)
{
    const auto& sample = *model().slot (0).sample;
    const auto sourceLength = slot.getPreview().getTransport().getTotalLength();
    ASSERT_FALSE (slot.getPreview().isPlayingRender());

    const auto edits = cutReversedFadedQuieter;
    // The press follows without running the message loop, so it comes before the render can be
    // delivered.
    model().setSlotEdits (0, edits);
    press();
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying()) << "the unedited sample must not be heard meanwhile";
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Starting);

    // The transport starts once the render has landed, and its message turns the state to Playing
    // after that. Nothing is pulled while waiting, so the frames heard next begin at the first.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return slot.getPreview().getTransport().isPlaying(); }));
    ASSERT_TRUE (runMessageLoopUntil ([this] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Playing; }));
    const auto written = exported (edits);
    EXPECT_TRUE (plays (heard (2000), written)) << "from its first frame";
    ASSERT_TRUE (stopAndWait());

    // Pressed again before the render lands, the play is called off.
    model().undo();
    // Redoing brings the edits back, and the slot has to get their sound anew, so the two presses
    // fall into the wait for it.
    model().redo();
    press();
    press();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! slot.getPreview().isRenderingEdits(); }));
    // The render landing must not start the play that was called off, nor may a message still in
    // the queue.
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());

    model().undo();
    EXPECT_FALSE (slot.getPreview().isPlayingRender());
    EXPECT_EQ (slot.getPreview().getTransport().getTotalLength(), sourceLength);
    // The rendered sound plays at unity, so going back to the sample has to bring back its own
    // gain as well as its length.
    EXPECT_EQ (slot.getPreview().getTransport().getGain(), sample.gain);
}

TEST_F (EditedSlotPreview, AChangeWhilePlayingIsHeardFromTheNextPlay)
{
    SampleEdits first;
    first.endFrame = 24000;
    SampleEdits second;
    second.startFrame = 24000;

    ASSERT_TRUE (edit (first));
    press();
    const auto firstWritten = exported (first);
    // Takes the first 1024 frames; the play stays under way, and its place in the written file is
    // needed below.
    EXPECT_TRUE (plays (heard (1024), firstWritten));

    ASSERT_TRUE (edit (second));
    // Waiting for the second sound pulled nothing, so the play goes on exactly at frame 1024 and
    // the 4096 heard are the written frames 1024 to 5119.
    EXPECT_TRUE (plays (heard (4096), firstWritten, 1024)) << "the sound under way plays on";
    ASSERT_TRUE (stopAndWait());

    press();
    EXPECT_TRUE (plays (heard (4096), exported (second)));

    // Undone while it plays: the next play is the sample itself.
    model().undo();
    // Two undos, one for each set of edits, leave the sample unedited while the second sound is
    // still playing. The preview keeps that render until the play has ended.
    model().undo();
    EXPECT_TRUE (slot.getPreview().isPlayingRender());
    ASSERT_TRUE (stopAndWait());
    press();
    EXPECT_FALSE (slot.getPreview().isPlayingRender());
    EXPECT_EQ (slot.getPreview().getTransport().getGain(), model().slot (0).sample->gain);
    EXPECT_TRUE (slot.getPreview().getTransport().isPlaying());
}

TEST_F (EditedSlotPreview, ThePlayLineFollowsTheEditedSound)
{
    // Turns a share of the sound from 0 to 1 into a column: 0 is the waveform's left edge and 1
    // its right.
    const auto lineAt = [] (double share) { return (float) SampleComponent::waveformX + (float) share * (float) SampleComponent::waveformWidth; };

    // A quarter of the sample: what the line crosses in a second it crosses in a quarter.
    SampleEdits lastQuarter;
    lastQuarter.startFrame = 36000;
    ASSERT_TRUE (edit (lastQuarter));
    press();
    heard (deviceBlock * 20);
    // The frames heard are the written frames one for one, so the share played is the frames
    // pulled divided by the written length.
    const auto writtenLength = (double) exported (lastQuarter).getNumSamples();
    EXPECT_NEAR (slot.playLineX(), lineAt (deviceBlock * 20 / writtenLength), 0.5f);
    ASSERT_TRUE (stopAndWait());
    EXPECT_EQ (slot.playLineX(), lineAt (0.0));

    model().undo();
    press();
    heard (deviceBlock * 20);
    // The sample lasts one second, which is deviceRate frames at the output, so that is the length
    // to divide by here.
    EXPECT_NEAR (slot.playLineX(), lineAt (deviceBlock * 20 / deviceRate), 0.5f) << "unedited, it crosses the whole sample";
}

TEST_F (EditedSlotPreview, EditsChangingWhileADevicePullsAndThePreviewIsPressedNeverBreakIt)
{
    // No pause: races of the audio thread with the switches are as likely as they get.
    slot.getPreview().getTransport().releaseResources();
    TransportPuller device (slot.getPreview().getTransport(), 0);
    // The fixed seed gives the same choice of actions on every run; only the timing between the
    // threads varies.
    juce::Random random (17);

    for (int round = 0; round < 60; ++round)
    {
        // Two of the five values reach the default branch, so new edits are the most frequent
        // action. After a clear, the following rounds may press or edit a slot that holds no
        // sample.
        switch (random.nextInt (5))
        {
            case 0:  press(); break;
            case 1:  model().undo(); break;
            case 2:  model().clearSlot (0); break;
            default:
            {
                SampleEdits edits;
                // At most 39999, so at least 8001 of the 48000 frames remain.
                edits.startFrame = random.nextInt (40000);
                edits.reverse = random.nextBool();
                // From -6 to 5 dB in whole steps.
                edits.gainDb = random.nextInt (12) - 6;
                model().setSlotEdits (0, edits);
                break;
            }
        }

        // Runs messages for 0 to 29 ms, so that a render may land before the next action or be
        // overtaken by it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (30));
    }

    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! slot.getPreview().isRenderingEdits(); }, 10000));
    // Without pulled blocks there would have been no audio thread to race with.
    EXPECT_GT (device.blocksPulled(), 0);
}
