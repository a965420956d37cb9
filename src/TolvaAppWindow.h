#pragma once

#include "BankExport.h"
#include "SampleComponent.h"
#include "TolvaColours.h"
#include "TolvaLookAndFeel.h"

#include <array>

namespace Vesk
{

/** The "Export" button: a click exports as any button does, while a
    right-click (or a ctrl-click on macOS) asks for the button's menu instead. */
class ExportButton : public juce::TextButton
{
public:
    /** Called on the message thread when the menu is asked for. */
    std::function<void()> onMenuRequested;

    void mouseDown (const juce::MouseEvent&) override;
};

//==============================================================================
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

    /** Opens the editor with the conversion choices kept in the settings file
        that the options describe, by default the program's own. */
    explicit TolvaAppWindow (AudioOutput output = AudioOutput::defaultDevice,
                             const juce::PropertiesFile::Options& settingsOptions = programSettings());
    ~TolvaAppWindow() override;

    /** The program's settings file: "Vesk Tolva Bank Maker.settings" in
        $XDG_CONFIG_HOME, or in ~/.config when that is not set. */
    static juce::PropertiesFile::Options programSettings();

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

    /** Writes the bank that the editor shows into location (see Vesk::exportBank),
        converted as the conversion menu says. The outcome shows in
        statusLabel: a failure in the warning colour; after a successful
        export the choices that differ from the standard conversion, in brief
        in the neutral text colour and in full in the label's tooltip, or
        nothing when there are none.
        Runs synchronously on the message thread. */
    void exportBank (const juce::File& location);

    /** The menu that a right-click on the Export button opens: the resampler,
        the mono source and the dither, each current choice ticked. Choosing an
        item changes that choice and keeps it in the settings file. */
    juce::PopupMenu createConversionMenu();

    /** How the next export converts the samples. */
    const ConversionOptions& conversionOptions() const noexcept     { return conversion; }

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
    ExportButton exportButton;

private:
    juce::ApplicationProperties settings;
    ConversionOptions conversion;
    std::unique_ptr<juce::FileChooser> exportChooser;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    /** Audio thread: mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    void showConversionMenu();

    /** Adds the menu's items for one of the choices, the current one ticked. */
    template <typename Choice>
    void addChoiceSection (juce::PopupMenu& menu, const juce::String& title, Choice ConversionOptions::* choiceInOptions);

    void setConversionOptions (const ConversionOptions& options);

    void showExportResult (const ExportResult& result);
    void showExportSuccess();
    void showLoadFailure (const LoadFailure& failure);
    void clearLoadFailure();
    void showStatus (const juce::String& text, juce::Colour colour = TolvaColours::warning, const juce::String& tooltip = {});

    /** Set while the status line tells of a failed load, which the next
        successful load clears. */
    bool showingLoadFailure = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAppWindow)
};

} // namespace Vesk
