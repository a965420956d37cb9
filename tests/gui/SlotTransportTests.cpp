/*
 * Drives one sample slot's play button and the change messages of its transport, and checks the
 * state, the playing flag and the position that follow. A press acts at once and leads to Starting
 * or Stopping; the transport's message, which arrives later through the message loop, settles that
 * into Playing or Stopped. Tests therefore load a file, press, and then run the loop until the
 * expected state comes. Blocks are pulled by a TransportPuller, or by hand with pullBlock where
 * the order of pulls and presses matters.
 */
#include "SampleComponent.h"
#include "SlotTestHelpers.h"
#include "MessageLoop.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using Vesk::SampleComponent;
using State = SampleComponent::TransportState;
using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    const char* nameOf (State s)
    {
        switch (s)
        {
            case SampleComponent::Stopped:  return "Stopped";
            case SampleComponent::Starting: return "Starting";
            case SampleComponent::Playing:  return "Playing";
            case SampleComponent::Stopping: return "Stopping";
        }

        return "?";
    }

    /** Gives the message loop a bounded time in which no state change is expected. */
    void runMessageLoopFor (int ms)
    {
        // The condition never holds, so the loop runs for the whole time and the result carries no
        // news.
        runMessageLoopUntil ([] { return false; }, ms);
    }

    class SlotTransport : public testing::Test
    {
    protected:
        // Writes a mono sine of seconds * deviceRate frames and shows it in the slot. Its level of
        // 0.5 is part of the sample value that the last test expects. The ASSERT macros need a
        // void function and end load alone, not the test that called it.
        void load (const juce::String& name, double seconds)
        {
            const auto file = temp.getChildFile (name);
            writeWav (file, makeSine (1, (int) (seconds * deviceRate), deviceRate, 441.0, 0.5f), deviceRate);
            ASSERT_TRUE (SlotTestHelpers::showLoadedFile (slot, file));
            ASSERT_NE (slot.getPreviewSource(), nullptr);
        }

        void click() { playButtonOf (slot).onClick(); }

        bool waitForState (State s, int timeoutMs = 3000)
        {
            return runMessageLoopUntil ([&] { return slot.getTransportState() == s; }, timeoutMs);
        }

        // Declared before slot and so destroyed after it: the slot is gone by the time the folder
        // object goes.
        ScopedTempFolder temp;
        SampleComponent slot;
    };
}

//==============================================================================
TEST_F (SlotTransport, TransitionTable)
{
    enum Event { playButton, messageWhilePlaying, messageWhileNotPlaying };
    // With rewound the position must be exactly 0 afterwards; without it the position must not
    // have fallen below startPosition. A message to a Stopped slot with an idle transport changes
    // nothing, so that row has no rewind.
    struct Row { State from; Event event; State to; bool playsAfter; bool rewound; };

    const Row rows[] = {
        { SampleComponent::Stopped,  playButton,             SampleComponent::Starting, true,  false },
        { SampleComponent::Stopping, playButton,             SampleComponent::Starting, true,  false },
        { SampleComponent::Starting, playButton,             SampleComponent::Stopping, false, false },
        { SampleComponent::Playing,  playButton,             SampleComponent::Stopping, false, false },
        { SampleComponent::Stopped,  messageWhilePlaying,    SampleComponent::Playing,  true,  false },
        { SampleComponent::Starting, messageWhilePlaying,    SampleComponent::Playing,  true,  false },
        { SampleComponent::Stopping, messageWhilePlaying,    SampleComponent::Playing,  true,  false },
        { SampleComponent::Playing,  messageWhilePlaying,    SampleComponent::Playing,  true,  false },
        { SampleComponent::Starting, messageWhileNotPlaying, SampleComponent::Stopped,  false, true },
        { SampleComponent::Playing,  messageWhileNotPlaying, SampleComponent::Stopped,  false, true },
        { SampleComponent::Stopping, messageWhileNotPlaying, SampleComponent::Stopped,  false, true },
        { SampleComponent::Stopped,  messageWhileNotPlaying, SampleComponent::Stopped,  false, false },
    };

    load ("long.wav", 5.0);
    TransportPuller device (slot.getTransport());
    constexpr double startPosition = 1.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.from)) + " -> " + nameOf (row.to) + ", event " + juce::String ((int) row.event));

        // Entering the row's state moves the transport, so the transport is
        // set afterwards as it is in that state: playing after a start
        // request or a report of playing, idle otherwise.
        slot.changeState (row.from);

        // A button row takes the transport's activity from its state, so Starting and Playing
        // begin with a running transport. A message row takes it from the event: Stopping with
        // messageWhilePlaying has the transport running although a stop was asked for.
        const auto transportPlays = row.event == playButton ? (row.from == SampleComponent::Starting || row.from == SampleComponent::Playing)
                                                            : row.event == messageWhilePlaying;
        slot.getTransport().stop();
        slot.getTransport().setPosition (startPosition);

        if (transportPlays)
            slot.getTransport().start();

        if (row.event == playButton)
            click();
        else
            slot.changeListenerCallback (&slot.getTransport());

        EXPECT_EQ (nameOf (slot.getTransportState()), nameOf (row.to));
        EXPECT_EQ (slot.getTransport().isPlaying(), row.playsAfter);

        // The rewound rows end with an idle transport, so the position can be compared exactly
        // with 0. In other rows the transport may be running while blocks are pulled, so the
        // position is bounded from below.
        if (row.rewound)
            EXPECT_EQ (slot.getTransport().getCurrentPosition(), 0.0);
        else
            EXPECT_GE (slot.getTransport().getCurrentPosition(), startPosition);
    }

    // The idle transport would turn Playing into Stopped if this message were taken for its own,
    // as the table shows, so a state that stays Playing proves that the sender is checked.
    juce::ChangeBroadcaster somethingElse;
    slot.getTransport().stop();
    slot.changeState (SampleComponent::Playing);
    slot.changeListenerCallback (&somethingElse);
    EXPECT_EQ (nameOf (slot.getTransportState()), nameOf (SampleComponent::Playing)) << "messages of other broadcasters are ignored";
}

TEST_F (SlotTransport, PlayAndStopFollowTheTransportsMessages)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.getTransport());

    click();
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Starting);
    ASSERT_TRUE (waitForState (SampleComponent::Playing));
    // The Playing message may come before a block has been pulled, so the position is read after
    // ten blocks.
    ASSERT_TRUE (device.waitForBlocks (10));
    EXPECT_GT (slot.getTransport().getCurrentPosition(), 0.0);

    click();
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Stopping);
    EXPECT_FALSE (slot.getTransport().isPlaying());
    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    EXPECT_EQ (slot.getTransport().getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, TwoQuickPressesStartAndStopAndEndStopped)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.getTransport());

    click();
    // Both presses come before the message loop runs, so by the time a message is delivered the
    // transport is idle again, and the slot goes from Stopping to Stopped without passing through
    // Playing.
    click();
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Stopping);

    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    runMessageLoopFor (100);
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Stopped);
    EXPECT_FALSE (slot.getTransport().isPlaying());
    EXPECT_EQ (slot.getTransport().getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, EndOfTheSampleStopsAndRewinds)
{
    load ("short.wav", 0.1);
    slot.getTransport().prepareToPlay (deviceBlock, deviceRate);

    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));

    // Stands in for the audio thread: 0.1 s is under 20 blocks.
    for (int i = 0; i < 40 && slot.getTransport().isPlaying(); ++i)
        pullBlock (slot.getTransport());

    ASSERT_FALSE (slot.getTransport().isPlaying());
    // The message about the end still waits for the loop, so the rewind is yet to come and the
    // position is near 0.1 s.
    EXPECT_GT (slot.getTransport().getCurrentPosition(), 0.09);

    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    EXPECT_EQ (slot.getTransport().getCurrentPosition(), 0.0);
    slot.getTransport().releaseResources();
}

TEST_F (SlotTransport, LoadingDuringPlaybackKeepsTheStateAndTheNextPressesRestart)
{
    load ("first.wav", 5.0);
    TransportPuller device (slot.getTransport());

    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));

    load ("second.wav", 5.0);
    EXPECT_FALSE (slot.getTransport().isPlaying());
    runMessageLoopFor (100);
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Playing) << "the silent switch sends no message";

    // The slot still says Playing although nothing plays, so this press counts as a stop. It takes
    // the second press below to start the new sample.
    click();
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Stopping);
    runMessageLoopFor (100);
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Stopping) << "stopping an idle transport sends no message";

    click();
    EXPECT_EQ (slot.getTransportState(), SampleComponent::Starting);
    EXPECT_TRUE (slot.getTransport().isPlaying());
    EXPECT_LT (slot.getTransport().getCurrentPosition(), 0.1) << "the new sample starts from its beginning";
    EXPECT_TRUE (waitForState (SampleComponent::Playing));
}

TEST_F (SlotTransport, NewSampleLoadedDuringPlaybackStartsFromItsFirstFrame)
{
    // The audio thread is stood in for by direct pulls, so the block that the
    // transport still takes from a source switched in while playing comes
    // exactly where the device would take it.
    load ("first.wav", 1.0);
    slot.getTransport().prepareToPlay (deviceBlock, deviceRate);
    pullBlock (slot.getTransport());
    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));
    pullBlock (slot.getTransport());

    load ("second.wav", 1.0);
    pullBlock (slot.getTransport());

    // The state is still Playing, so the first press leads to Stopping and the second to Starting.
    click();
    click();
    ASSERT_EQ (slot.getTransportState(), SampleComponent::Starting);
    EXPECT_EQ (slot.getTransport().getCurrentPosition(), 0.0) << "the attack of the new sample would be skipped";

    const auto firstBlock = pullBlock (slot.getTransport());
    // Frame 0 of the sine is 0 and would look like silence, so frame 1 is compared. The gain is a
    // factor because the transport applies it to its output.
    const auto expectedFirst = slot.getTransport().getGain() * 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * 1 / deviceRate);
    EXPECT_NEAR (firstBlock.getSample (0, 1), expectedFirst, 1e-4f);
    slot.getTransport().releaseResources();
}
