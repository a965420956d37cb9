#pragma once

#include "gui/app/TolvaAppWindow.h"
#include "Widgets.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** Helpers for the tests of the sample slot and the preview mixer: a stand-in
    for the audio device's thread and direct pulls from a transport. */
namespace SlotTestHelpers
{
    constexpr double deviceRate = 44100.0;
    constexpr int deviceBlock = 256;

    /** A slot on its own, showing a preview of its own, whose play button
        plays it; nothing loads into it but what a test shows it. */
    struct LoneSlot
    {
        LoneSlot()      { slot.onPlayPressed = [this] { preview.toggle(); }; }

        juce::AudioThumbnailCache thumbnails { 5 };
        Vesk::SlotPreview preview { thumbnails };
        Vesk::SampleComponent slot { preview };
    };

    /** A slot inside a bank editor of its own, which loads what the slot's
        dialog chooses or a drop brings (a slot on its own loads nothing). */
    struct SlotInEditor
    {
        Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
        Vesk::SampleComponent& slot = Widgets::slotOf (editor, 0);
    };

    /** Calls back each time a slot of the model changes, while it lives. */
    class SlotChanges : private Vesk::EditorModel::Listener
    {
    public:
        SlotChanges (Vesk::EditorModel& modelToWatch, std::function<void (int slotIndex)> onChange)
            : model (modelToWatch), changed (std::move (onChange))   { model.addListener (this); }
        ~SlotChanges() override                                        { model.removeListener (this); }

    private:
        void slotChanged (int index) override                          { changed (index); }

        Vesk::EditorModel& model;
        const std::function<void (int)> changed;
    };

    /** Hands the file to the slot as its dialog would, and runs the message
        loop until its editor's load has ended (bounded). Returns whether it ended. */
    bool loadAndWait (Vesk::SampleComponent& slot, const juce::File& file);

    /** Drops the files onto the slot, and waits as loadAndWait does. */
    bool dropAndWait (Vesk::SampleComponent& slot, const juce::StringArray& files);

    /** Runs the message loop until the load threads have nothing left to do and
        whatever they posted has been delivered (bounded): a load cancelled or
        outlived has then had every chance to land. Returns whether it settled. */
    bool waitForLoadThreadsToSettle();

    /** Loads the file on the calling thread and shows it in a slot on its
        own, as an editor does once the file has loaded. Returns whether it loaded. */
    bool showLoadedFile (Vesk::SampleComponent& slot, const juce::File& file);

    /** Pulls one block from the transport on the calling thread, as the preview mixer would. */
    juce::AudioBuffer<float> pullBlock (juce::AudioTransportSource& transport, int numSamples = deviceBlock);

    /** Largest magnitude in the buffer's samples [start, end of buffer). */
    float peakFrom (const juce::AudioBuffer<float>& audio, int start = 0);

    /** Stands in for the audio device: prepares the transport and pulls it on
        its own thread until destroyed, then releases it. With a pause of 0 it
        pulls as fast as it can, which makes races with the message thread likely. */
    class TransportPuller : private juce::Thread
    {
    public:
        explicit TransportPuller (juce::AudioTransportSource& transport, int pauseMs = 5);
        ~TransportPuller() override;

        /** Blocks pulled so far; the audio thread counts them. */
        int blocksPulled() const noexcept { return blocks.load(); }

        /** Waits (bounded) until the thread has pulled this many more blocks. */
        bool waitForBlocks (int count, int timeoutMs = 3000) const;

    private:
        void run() override;

        juce::AudioTransportSource& transport;
        const int pauseMs;
        std::atomic<int> blocks { 0 };
    };
}
