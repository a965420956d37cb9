#pragma once

#include "BackgroundExport.h"
#include "BankExport.h"
#include "BankHistory.h"
#include "BankReading.h"
#include "SampleComponent.h"
#include "SlotGestures.h"
#include "TolvaColours.h"
#include "TolvaLookAndFeel.h"

#include <array>
#include <optional>
#include <set>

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

    Every change to the bank (loads, clears, swaps, renames, bank openings)
    can be undone (Ctrl+Z) and redone (Ctrl+Shift+Z, Ctrl+Y); Ctrl+O opens a
    bank from its folder; a slot's right-click menu and dragging one slot's
    waveform onto another come through SlotGestures.

    Everything runs on the message thread except getNextAudioBlock, which the
    audio device's thread calls from the opening of the device in the
    constructor until shutdownAudio() in the destructor.
*/
class TolvaAppWindow : public juce::AudioAppComponent,
                       public juce::DragAndDropContainer,
                       public juce::DragAndDropTarget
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

    /** Starts writing the bank that the editor shows into location (see
        Vesk::exportBank), converted as the conversion menu says, on a
        background thread, and returns. Meanwhile the status line counts the
        samples and the editor takes no input. At the end it shows the
        outcome: a failure in the warning colour; after a successful export
        the choices that differ from the standard conversion, in brief in the
        neutral text colour and in full in the label's tooltip, or nothing
        when there are none. Does nothing while an export runs. Message thread. */
    void exportBank (const juce::File& location);

    /** Whether an export is running. */
    bool isExporting() const noexcept   { return runningExport != nullptr; }

    /** The menu that a right-click on the Export button opens: the resampler,
        the mono source and the dither, each current choice ticked. Choosing an
        item changes that choice and keeps it in the settings file. */
    juce::PopupMenu createConversionMenu();

    /** How the next export converts the samples. */
    const ConversionOptions& conversionOptions() const noexcept     { return conversion; }

    /** The bank as the editor shows it: the slots' samples and committed
        names, the bank number and name. */
    Bank currentBank() const;

    /** Asks for a bank folder; the bank is opened when the dialog closes. */
    void openBankDialog();

    /** Reads the bank in the folder in the background (see Vesk::readBank),
        then replaces the whole bank, all eight slots, with it, as one step of
        the history. Loads under way are dropped. The status line names the
        files refused or skipped; a folder without a bank changes nothing and
        says so. */
    void openBank (const juce::File& folder);

    /** Whether a bank is being read from its folder. */
    bool isOpeningBank() const noexcept     { return pendingBankRead != nullptr; }

    /** Whether any file is loading into a slot, or a bank is being read. */
    bool isLoadingAnything() const;

    /** Undoes the last step; while files are loading, drops those loads instead. */
    void undo();

    /** Redoes the last step undone; loads under way are dropped. */
    void redo();

    /** What a slot's dialog chose or a drop onto it brought: one bank folder
        is opened; audio files fill that slot, then the empty slots after it
        (a slot that is loading counts as filled), in their order. They load
        in the background and make one step once all have landed. The status
        line names the files refused and those for which no slot was free. */
    void placeFiles (int slotIndex, const juce::Array<juce::File>& files);

    /** Swaps two slots' samples and names (see Vesk::swapSlots), as one step. */
    void swapSlots (int indexA, int indexB);

    /** Empties a slot as it is at start-up, as one step. */
    void clearSlot (int index);

    /** Carries out an item of a slot's right-click menu. */
    void performSlotAction (int index, SlotAction action);

    /** The slot's right-click menu, shown at the mouse. */
    void showSlotMenu (int index);

    /** What the editor shows, as the history keeps it. */
    EditorState captureState() const;

    /** Shows a state: changes each slot whose sample, name or name colour
        differs, and the bank number and name. */
    void applyState (const EditorState& state);

    /** The shortcuts: Ctrl+O, undo and redo. While an export runs, every key is swallowed. */
    bool keyPressed (const juce::KeyPress& key) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** Shows a file in the file manager; "Show file in folder" calls it. */
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& file) { file.revealToUser(); };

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
    BankHistory history;

private:
    juce::ApplicationProperties settings;
    ConversionOptions conversion;
    std::unique_ptr<juce::FileChooser> exportChooser;
    std::unique_ptr<juce::FileChooser> bankChooser;
    std::vector<std::unique_ptr<SlotGestures>> slotGestures;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    std::unique_ptr<BackgroundExport> runningExport;

    /** Audio thread: mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    void showExportProgress (int samplesConverted, int samplesInBank);
    void exportFinished (const ExportResult& result);
    void takeInput (bool shouldTakeInput);
    void showConversionMenu();

    /** Adds the menu's items for one of the choices, the current one ticked. */
    template <typename Choice>
    void addChoiceSection (juce::PopupMenu& menu, const juce::String& title, Choice ConversionOptions::* choiceInOptions);

    void setConversionOptions (const ConversionOptions& options);

    void showExportResult (const ExportResult& result);
    void showExportSuccess();
    void clearLoadFailure();
    void showLoadNotice (const juce::String& text);

    /** Shows the text in the status line; the tooltip holds the whole of it
        (the line is narrow) unless another tooltip is given. */
    void showStatus (const juce::String& text, juce::Colour colour = TolvaColours::warning, const juce::String& tooltip = {});

    /** Makes one change to what the editor shows, as one step of the history. */
    void change (const juce::String& stepName, const std::function<void (EditorState&)>& edit);

    /** The slot under a point of the editor, or -1. */
    int slotAt (juce::Point<int> position) const;
    void highlightDropTarget (int index);
    void renamedSlot (int index);

    /** Set while the status line tells of a failed load, which the next
        successful load clears. */
    bool showingLoadFailure = false;

    /** Files placed on the slots together, loading in the background: they
        make one step of the history and one status, once the last has
        landed. A placement made while one is loading joins it. */
    struct Placement
    {
        std::set<int> slotsLoading;
        juce::Array<LoadFailure> failures;
        juce::Array<juce::File> notPlaced;
        bool anyLoaded = false;
    };

    std::optional<Placement> placement;

    juce::SharedResourcePointer<LoadThreads> loadThreads;
    std::shared_ptr<BackgroundTask<BankReadResult>> pendingBankRead;

    /** A slot's load has ended: loaded, or refused with the failure. */
    void loadEnded (int slotIndex, const LoadFailure* failure);
    void finishPlacement();

    /** Stops every load and bank opening under way; nothing of them lands. */
    void cancelLoads();

    void bankRead (const juce::File& folder, const BankReadResult& read);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAppWindow)
};

} // namespace Vesk
