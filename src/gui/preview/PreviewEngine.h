#pragma once

#include "gui/preview/BrowserPreview.h"
#include "gui/preview/EditPreview.h"
#include "gui/preview/PreviewMixer.h"
#include "gui/preview/SlotPreview.h"

namespace Vesk
{

/** Everything the window plays, apart from its widgets: the eight slots'
    previews, the edit view's, the sample browser's, and the mixer that sums
    them into the output.
    One thread builds every waveform, one writes every render of edits (see
    RenderThreads), and neither runs while there is nothing to do. Components
    ask it to play and stop and ask where a sound is; the audio thread
    touches the transports only, never a component.

    Message thread, except getNextAudioBlock, which the audio device's
    thread calls, and prepareToPlay and releaseResources, which come from
    whoever starts and stops the device, never during getNextAudioBlock.
*/
class PreviewEngine : public juce::AudioSource
{
public:
    static constexpr int numSlots = PreviewMixer::numSlots;

    PreviewEngine();
    ~PreviewEngine() override;

    SlotPreview& slot (int index)                   { return *slots[(size_t) index]; }
    const SlotPreview& slot (int index) const       { return *slots[(size_t) index]; }

    /** The edit view's preview: the sound of the slot being edited, as the export writes it. */
    EditPreview& edit() noexcept                    { return editPreview; }

    /** The sample browser's preview: files as the module will play them. */
    BrowserPreview& browser() noexcept              { return browserPreview; }

    /** Stops every slot's preview. */
    void stopSlots();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Allocates nothing. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

private:
    /** Held for as long as the engine lives, so that renders reuse it. */
    juce::SharedResourcePointer<RenderThreads> renderThreads;
    juce::AudioThumbnailCache thumbnailCache { 5 * numSlots };

    /** Runs once on the thumbnail thread and lowers its priority (see giveWayToTheWindow). */
    struct GiveWayOnce : juce::TimeSliceClient
    {
        int useTimeSlice() override;
    };

    GiveWayOnce thumbnailThreadGivesWay;
    std::array<std::unique_ptr<SlotPreview>, numSlots> slots;
    EditPreview editPreview;
    BrowserPreview browserPreview;
    PreviewMixer mixer;

    JUCE_DECLARE_NON_COPYABLE (PreviewEngine)
};

} // namespace Vesk
