/*
 * Owns the sounds the window can play and passes the audio device's calls on to the mixer that
 * sums them. Each slot is built around one shared waveform cache, and the mixer then receives the
 * address of each preview's transport. Playback is started on the previews themselves, so the
 * audio callback here only forwards.
 */
#include "gui/preview/PreviewEngine.h"

#include "gui/model/BackgroundPriority.h"

namespace Vesk
{

namespace
{
    std::array<std::unique_ptr<SlotPreview>, PreviewEngine::numSlots> makeSlots (juce::AudioThumbnailCache& cache)
    {
        std::array<std::unique_ptr<SlotPreview>, PreviewEngine::numSlots> slots;

        for (auto& slot : slots)
            slot = std::make_unique<SlotPreview> (cache);

        return slots;
    }

    template <typename Slots>
    std::array<juce::AudioTransportSource*, PreviewEngine::numSlots> transportsOf (Slots& slots)
    {
        std::array<juce::AudioTransportSource*, PreviewEngine::numSlots> transports {};

        // The slots live on the heap, so these addresses stay good for as long as the engine holds
        // them.
        for (size_t i = 0; i < slots.size(); ++i)
            transports[i] = &slots[i]->getTransport();

        return transports;
    }
}

// Member order matters: the cache must exist before the slots that refer to it, and the previews
// before the mixer that keeps their transports' addresses.
PreviewEngine::PreviewEngine()
    : slots (makeSlots (thumbnailCache)),
      mixer (transportsOf (slots), &editPreview.getTransport(), &browserPreview.getTransport())
{
    // The waveforms are read on the cache's thread, which JUCE starts itself:
    // a one-off job there lowers its priority.
    thumbnailCache.getTimeSliceThread().addTimeSliceClient (&thumbnailThreadGivesWay);
}

PreviewEngine::~PreviewEngine()
{
    // The cache's thread outlives this client, so it must let go of it before the members are
    // destroyed.
    thumbnailCache.getTimeSliceThread().removeTimeSliceClient (&thumbnailThreadGivesWay);
}

int PreviewEngine::GiveWayOnce::useTimeSlice()
{
    giveWayToTheWindow();

    // Done: the thread lets go of this client.
    return -1;
}

void PreviewEngine::stopSlots()
{
    for (auto& slot : slots)
        slot->stop();
}

void PreviewEngine::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    mixer.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void PreviewEngine::releaseResources()
{
    mixer.releaseResources();
}

void PreviewEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    mixer.getNextAudioBlock (bufferToFill);
}

} // namespace Vesk
