#include "SampleComponent.h"
#include "SlotTestHelpers.h"
#include "MessageLoop.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using Vesk::SampleComponent;
using State = SampleComponent::TransportState;
using namespace TestFixtures;
using namespace SlotTestHelpers;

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
        runMessageLoopUntil ([] { return false; }, ms);
    }

    class SlotTransport : public testing::Test
    {
    protected:
        void load (const juce::String& name, double seconds)
        {
            const auto file = temp.getChildFile (name);
            writeWav (file, makeSine (1, (int) (seconds * deviceRate), deviceRate, 441.0, 0.5f), deviceRate);
            ASSERT_TRUE (SlotTestHelpers::showLoadedFile (slot, file));
            ASSERT_NE (slot.readerSource, nullptr);
        }

        void click() { slot.playButton.onClick(); }

        bool waitForState (State s, int timeoutMs = 3000)
        {
            return runMessageLoopUntil ([&] { return slot.state == s; }, timeoutMs);
        }

        ScopedTempFolder temp;
        SampleComponent slot;
    };
}

//==============================================================================
TEST_F (SlotTransport, TransitionTable)
{
    enum Event { playButton, messageWhilePlaying, messageWhileNotPlaying };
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
    TransportPuller device (slot.transportSource);
    constexpr double startPosition = 1.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.from)) + " -> " + nameOf (row.to) + ", event " + juce::String ((int) row.event));

        // The transport as it is in the row's state: playing after a start
        // request or a report of playing, idle otherwise.
        const auto transportPlays = row.event == playButton ? (row.from == SampleComponent::Starting || row.from == SampleComponent::Playing)
                                                            : row.event == messageWhilePlaying;
        slot.transportSource.stop();
        slot.transportSource.setPosition (startPosition);

        if (transportPlays)
            slot.transportSource.start();

        slot.state = row.from;

        if (row.event == playButton)
            click();
        else
            slot.changeListenerCallback (&slot.transportSource);

        EXPECT_EQ (nameOf (slot.state), nameOf (row.to));
        EXPECT_EQ (slot.transportSource.isPlaying(), row.playsAfter);

        if (row.rewound)
            EXPECT_EQ (slot.transportSource.getCurrentPosition(), 0.0);
        else
            EXPECT_GE (slot.transportSource.getCurrentPosition(), startPosition);
    }

    juce::ChangeBroadcaster somethingElse;
    slot.transportSource.stop();
    slot.state = SampleComponent::Playing;
    slot.changeListenerCallback (&somethingElse);
    EXPECT_EQ (nameOf (slot.state), nameOf (SampleComponent::Playing)) << "messages of other broadcasters are ignored";
}

TEST_F (SlotTransport, PlayAndStopFollowTheTransportsMessages)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.transportSource);

    click();
    EXPECT_EQ (slot.state, SampleComponent::Starting);
    ASSERT_TRUE (waitForState (SampleComponent::Playing));
    ASSERT_TRUE (device.waitForBlocks (10));
    EXPECT_GT (slot.transportSource.getCurrentPosition(), 0.0);

    click();
    EXPECT_EQ (slot.state, SampleComponent::Stopping);
    EXPECT_FALSE (slot.transportSource.isPlaying());
    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    EXPECT_EQ (slot.transportSource.getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, TwoQuickPressesStartAndStopAndEndStopped)
{
    load ("tone.wav", 5.0);
    TransportPuller device (slot.transportSource);

    click();
    click();
    EXPECT_EQ (slot.state, SampleComponent::Stopping);

    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    runMessageLoopFor (100);
    EXPECT_EQ (slot.state, SampleComponent::Stopped);
    EXPECT_FALSE (slot.transportSource.isPlaying());
    EXPECT_EQ (slot.transportSource.getCurrentPosition(), 0.0);
}

TEST_F (SlotTransport, EndOfTheSampleStopsAndRewinds)
{
    load ("short.wav", 0.1);
    slot.transportSource.prepareToPlay (deviceBlock, deviceRate);

    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));

    // Stands in for the audio thread: 0.1 s is under 20 blocks.
    for (int i = 0; i < 40 && slot.transportSource.isPlaying(); ++i)
        pullBlock (slot.transportSource);

    ASSERT_FALSE (slot.transportSource.isPlaying());
    EXPECT_GT (slot.transportSource.getCurrentPosition(), 0.09);

    ASSERT_TRUE (waitForState (SampleComponent::Stopped));
    EXPECT_EQ (slot.transportSource.getCurrentPosition(), 0.0);
    slot.transportSource.releaseResources();
}

TEST_F (SlotTransport, LoadingDuringPlaybackKeepsTheStateAndTheNextPressesRestart)
{
    load ("first.wav", 5.0);
    TransportPuller device (slot.transportSource);

    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));

    load ("second.wav", 5.0);
    EXPECT_FALSE (slot.transportSource.isPlaying());
    runMessageLoopFor (100);
    EXPECT_EQ (slot.state, SampleComponent::Playing) << "the silent switch sends no message";

    click();
    EXPECT_EQ (slot.state, SampleComponent::Stopping);
    runMessageLoopFor (100);
    EXPECT_EQ (slot.state, SampleComponent::Stopping) << "stopping an idle transport sends no message";

    click();
    EXPECT_EQ (slot.state, SampleComponent::Starting);
    EXPECT_TRUE (slot.transportSource.isPlaying());
    EXPECT_LT (slot.transportSource.getCurrentPosition(), 0.1) << "the new sample starts from its beginning";
    EXPECT_TRUE (waitForState (SampleComponent::Playing));
}

TEST_F (SlotTransport, NewSampleLoadedDuringPlaybackStartsFromItsFirstFrame)
{
    // The audio thread is stood in for by direct pulls, so the block that the
    // transport still takes from a source switched in while playing comes
    // exactly where the device would take it.
    load ("first.wav", 1.0);
    slot.transportSource.prepareToPlay (deviceBlock, deviceRate);
    pullBlock (slot.transportSource);
    click();
    ASSERT_TRUE (waitForState (SampleComponent::Playing));
    pullBlock (slot.transportSource);

    load ("second.wav", 1.0);
    pullBlock (slot.transportSource);

    click();
    click();
    ASSERT_EQ (slot.state, SampleComponent::Starting);
    EXPECT_EQ (slot.transportSource.getCurrentPosition(), 0.0) << "the attack of the new sample would be skipped";

    const auto firstBlock = pullBlock (slot.transportSource);
    const auto expectedFirst = slot.transportSource.getGain() * 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * 1 / deviceRate);
    EXPECT_NEAR (firstBlock.getSample (0, 1), expectedFirst, 1e-4f);
    slot.transportSource.releaseResources();
}
