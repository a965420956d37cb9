#pragma once

#include "SampleComponent.h"
#include "TolvaLookAndFeel.h"

#include <array>

namespace Vesk
{

/** The bank editor: the window's whole content. Eight sample slots, the bank
    number and name, the status line and the "Export" button; at the same time
    the audio source that mixes the slots' previews into the output device.

    Everything runs on the message thread except getNextAudioBlock, which the
    audio device's thread calls from the opening of the device in the
    constructor until shutdownAudio() in the destructor.
*/
class TolvaAppWindow : public juce::AudioAppComponent
{
public:
    TolvaAppWindow();
    ~TolvaAppWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called when the device (re)starts, from the thread that starts it and
        never during getNextAudioBlock: prepares the eight transports and sizes
        the scratch buffers, the only place where they are sized. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Called when the device stops or the editor is detached from it, never
        during getNextAudioBlock. The scratch buffers keep their memory. */
    void releaseResources() override;

    /** Audio thread: adds each slot's transport, halved, to output channels 0
        and 1; further channels stay silent. Allocates nothing. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    /** Asks for the export folder; the bank is written when the dialog closes. */
    void exportFiles();

    /** Writes the bank into location: "Bank " and the bank number, in it one
        numbered channel folder per loaded slot with its sample, and info.txt.
        The outcome shows in statusLabel: empty when everything was written.

        Every sample is converted to a temporary file in the bank folder before
        any channel folder is deleted, so a sample loaded from the very bank
        being written over is read before it goes. A slot whose sample could
        not be converted keeps its channel folder as it was.

        Runs synchronously on the message thread.
    */
    void exportBank (const juce::File& location);

    static constexpr int numSlots = 8;
    static constexpr float slotMixGain = 0.5f;

private:
    TolvaLookAndFeel baseLookAndFeel;
    TextFieldLookAndFeel textFieldLookAndFeel;

    std::array<juce::AudioBuffer<float>, numSlots> slotBuffers;

public:
    juce::Label statusLabel;
    juce::Label bankNameCaptionLabel { "lBN", "Bank name:" };
    juce::Label bankNameLabel { "bankname", "BankName" };
    juce::Label bankNumberCaptionLabel { "lBN2", "Bank number:" };
    juce::Label bankNumberLabel { "banknumber", "1" };
    std::array<SampleComponent, numSlots> slots;
    juce::TextButton exportButton;

private:
    std::unique_ptr<juce::FileChooser> exportChooser;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    /** Audio thread: mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    /** Each loaded slot's sample, converted into a temporary file that is
        deleted unless moved into place. */
    using ConvertedSamples = std::array<std::unique_ptr<juce::TemporaryFile>, numSlots>;

    bool convertLoadedSamples (const juce::File& location, ConvertedSamples& converted) const;
    bool replaceChannelFolders (const juce::File& location, ConvertedSamples& converted) const;
    bool allSampleNamesAreLegal() const;
    bool anySlotLoaded() const;
    juce::File bankFolderIn (const juce::File& location) const;
    juce::File channelFolderIn (const juce::File& location, int channel) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAppWindow)
};

/** Converts the slot's sample into a module sample file at target, reading
    it through the slot's export reader, never the one the preview plays from
    on the audio thread. Returns false when nothing usable could be written.
    Message thread; the slot must hold a sample. */
bool writeSampleFile (const SampleComponent& slot, const juce::File& target);

/** Replaces infoFile with the bank name alone, UTF-8, no line break added.
    Returns false when it could not be written. Message thread. */
bool writeBankInfo (const juce::File& infoFile, const juce::String& bankName);

} // namespace Vesk
