#pragma once

#include "BackgroundExport.h"
#include "BankExport.h"
#include "SampleComponent.h"
#include "TolvaColours.h"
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
    /** Whether the editor opens the default audio device for its previews. */
    enum class AudioOutput
    {
        defaultDevice,
        none
    };

    explicit TolvaAppWindow (AudioOutput output = AudioOutput::defaultDevice);
    ~TolvaAppWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Swallows every key while an export runs. */
    bool keyPressed (const juce::KeyPress& key) override;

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

    /** Starts writing the bank that the editor shows into location (see
        Vesk::exportBank) on a background thread, and returns. Meanwhile the
        status line counts the samples and the editor takes no input; at the
        end it shows the outcome: empty when everything was written. Does
        nothing while an export runs. Message thread. */
    void exportBank (const juce::File& location);

    /** Whether an export is running. */
    bool isExporting() const noexcept   { return runningExport != nullptr; }

    /** The bank as the editor shows it: the slots' samples and committed
        names, the bank number and name. */
    Bank currentBank() const;

    static constexpr int numSlots = ModuleFormat::numChannels;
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
    std::unique_ptr<BackgroundExport> runningExport;

    /** Audio thread: mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    void showExportProgress (int samplesConverted, int samplesInBank);
    void exportFinished (const ExportResult& result);
    void takeInput (bool shouldTakeInput);
    void showExportResult (const ExportResult& result);
    void showLoadFailure (const LoadFailure& failure);
    void clearLoadFailure();
    void showStatus (const juce::String& text, juce::Colour colour = TolvaColours::warning);

    /** Set while the status line tells of a failed load, which the next
        successful load clears. */
    bool showingLoadFailure = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAppWindow)
};

} // namespace Vesk
