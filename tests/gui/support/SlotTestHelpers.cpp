/*
 * Starts loads through a slot's own entry points, then runs the message loop until they end,
 * because the calling thread is the one that has to deliver their results. Audio is checked either
 * by pulling single blocks on the calling thread or by a background thread that pulls continuously
 * and shares only an atomic block count with the test.
 */
#include "SlotTestHelpers.h"

#include "MessageLoop.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

namespace SlotTestHelpers
{

namespace
{
    // True at once if the slot is not loading, so the load must be started first.
    bool waitForLoad (Vesk::SampleComponent& slot)
    {
        return TestFixtures::runMessageLoopUntil ([&slot] { return ! slot.isLoading(); }, 30000);
    }
}

bool loadAndWait (Vesk::SampleComponent& slot, const juce::File& file)
{
    if (slot.onFilesChosen == nullptr)
    {
        ADD_FAILURE() << "a slot on its own loads nothing: use showLoadedFile";
        return false;
    }

    slot.onFilesChosen ({ file });
    return waitForLoad (slot);
}

bool dropAndWait (Vesk::SampleComponent& slot, const juce::StringArray& files)
{
    slot.filesDropped (files, 5, 5);
    return waitForLoad (slot);
}

bool waitForLoadThreadsToSettle()
{
    // The pool must be empty before the posted messages are flushed: a job still running could
    // post its result after the flush.
    juce::SharedResourcePointer<Vesk::LoadThreads> loadThreads;
    return TestFixtures::runMessageLoopUntil ([&] { return loadThreads->pool.getNumJobs() == 0; }, 60000)
           && TestFixtures::deliverPostedMessages();
}

bool showLoadedFile (Vesk::SampleComponent& slot, const juce::File& file)
{
    const auto loaded = Vesk::loadSample (file);

    if (loaded.wasOk())
        slot.getPreview().show (loaded.sample);

    return loaded.wasOk();
}

juce::AudioBuffer<float> pullBlock (juce::AudioTransportSource& transport, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    return block;
}

float peakFrom (const juce::AudioBuffer<float>& audio, int start)
{
    float peak = 0.0f;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = juce::jmax (peak, audio.getMagnitude (c, start, audio.getNumSamples() - start));

    return peak;
}

//==============================================================================
TransportPuller::TransportPuller (juce::AudioTransportSource& t, int pause)
    : juce::Thread ("test audio device"), transport (t), pauseMs (pause)
{
    transport.prepareToPlay (deviceBlock, deviceRate);
    startThread();
}

TransportPuller::~TransportPuller()
{
    // The thread must have stopped pulling before the transport's resources are released.
    stopThread (2000);
    transport.releaseResources();
}

bool TransportPuller::waitForBlocks (int count, int timeoutMs) const
{
    // A block already being pulled counts too: with 7 done and a count of 1, finishing the eighth
    // is enough, even if it began before the call.
    const auto target = blocks.load() + count;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (blocks.load() < target)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

void TransportPuller::run()
{
    juce::AudioBuffer<float> block (2, deviceBlock);

    while (! threadShouldExit())
    {
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        ++blocks;

        // Unlike a sleep, this wait is cut short when stopThread notifies the thread.
        if (pauseMs > 0)
            wait (pauseMs);
    }
}

} // namespace SlotTestHelpers
