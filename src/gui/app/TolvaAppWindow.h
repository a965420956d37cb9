#pragma once

#include "bank/sample/Placement.h"
#include "gui/app/EditorCommands.h"
#include "gui/app/HoverTooltips.h"
#include "gui/card/CardView.h"
#include "gui/edit/EditView.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "gui/model/ConversionSettings.h"
#include "gui/model/EditorModel.h"
#include "gui/model/ExportRun.h"
#include "gui/model/LoadController.h"
#include "gui/model/SessionDocument.h"
#include "gui/preview/PreviewEngine.h"
#include "gui/slot/SampleComponent.h"
#include "gui/slot/SlotGestures.h"
#include "gui/widgets/FieldLabel.h"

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
/** The bank editor: the window's whole content. It shows the editor's model
    (eight sample slots, the bank number and name, the status line) with the
    "Export" button, hands the user's gestures to the model, the loads and
    the export, and is the audio source that plays the slots' previews
    through the preview engine.

    Its keys are the commands of EditorCommands (see commandTable()). A
    slot's right-click menu and dragging one slot's waveform onto another
    come through SlotGestures.

    Everything runs on the message thread except getNextAudioBlock, which the
    audio device's thread calls from the opening of the device in the
    constructor until shutdownAudio() in the destructor.
*/
class TolvaAppWindow : public juce::AudioAppComponent,
                       public juce::DragAndDropContainer,
                       public juce::DragAndDropTarget,
                       private EditorModel::Listener
{
public:
    /** Whether the editor opens the default audio device for its previews. */
    enum class AudioOutput
    {
        defaultDevice,
        none
    };

    /** Opens the editor with the conversion choices and recent sessions kept
        in the settings file that the options describe, by default the
        program's own. The work is autosaved in workFolder (see
        SessionDocument); none keeps nothing. */
    explicit TolvaAppWindow (AudioOutput output = AudioOutput::defaultDevice,
                             const juce::PropertiesFile::Options& settingsOptions = ConversionSettings::programSettings(),
                             const juce::File& workFolder = {});
    ~TolvaAppWindow() override;

    EditorModel& getModel() noexcept                { return model; }
    const EditorModel& getModel() const noexcept    { return model; }
    LoadController& getLoads() noexcept             { return loads; }
    ExportRun& getExport() noexcept                 { return exportRun; }
    SessionDocument& getSessions() noexcept         { return sessions; }
    PreviewEngine& getPreview() noexcept            { return engine; }

    /** The program's settings file, where the conversion choices are kept among others. */
    juce::PropertiesFile& getSettingsFile()         { return conversionSettings.getFile(); }

    /** Starts or stops a slot's preview, as its play button and its number
        key do; a slot that is loading keeps still. */
    void togglePreview (int index);

    /** What a slot's dialog chose, a drop onto it or the command line
        brought (see Vesk::planPlacement): the first bank folder or session
        file among them is opened, and the audio files then fill its empty
        slots (LoadController::placeOnceOpened); without one, the audio files
        are placed from that slot (LoadController::placeFiles). */
    void placeFiles (int slotIndex, const juce::Array<juce::File>& files);

    void paint (juce::Graphics&) override;
    void resized() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    /** The menu that a right-click on the Export button opens (see
        Vesk::createConversionMenu); a choice is kept in the settings file. */
    juce::PopupMenu createConversionMenu();

    /** Asks for a bank folder; the bank is opened when the dialog closes. */
    void openBankDialog();

    /** Carries out an item of a slot's right-click menu. */
    void performSlotAction (int index, SlotAction action);

    /** The slot's right-click menu, shown at the mouse. */
    void showSlotMenu (int index);

    /** Opens the edit view of a loaded slot, in place of any other slot's. */
    void openEditView (int index);

    /** Asks for a card's folder; its view opens when the dialog closes. */
    void openCardDialog();

    /** Opens the view of the card in the folder, in place of any other card's:
        Enter there opens a bank here, and an export here lists it again. */
    void openCard (const juce::File& card);

    /** The card view's window while one is open, else null. */
    CardWindow* getCardWindow() noexcept            { return cardWindow.get(); }

    /** The edit view's window while one is open, else null. */
    EditWindow* getEditWindow() noexcept            { return editWindow.get(); }

    /** The commands' keys (see commandTable()). While an export runs, every key is swallowed. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The keys, the menu bar's items and the help list. */
    EditorCommands& getCommands() noexcept          { return commands; }

    /** Tab and Shift+Tab: the focus moves in reading order, each slot and its
        name, the bank number, the bank name, Export; from outside the
        controls (the editor itself, or the window at start-up), where JUCE's
        traversal has nowhere to go from, to the first control, or the last
        going backwards. */
    void moveFocus (bool forwards);

    /** The slot that has the keyboard focus itself, or -1. */
    int slotWithFocus() const;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** Shows a file in the file manager; "Show file in folder" calls it. */
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& file) { file.revealToUser(); };

    static constexpr int numSlots = ModuleFormat::numChannels;

private:
    TolvaLookAndFeel baseLookAndFeel;
    TextFieldLookAndFeel textFieldLookAndFeel;
    ConversionSettings conversionSettings;
    EditorModel model;

    juce::Label statusLabel;
    juce::Label bankNameCaptionLabel { "lBN", "Bank name:" };
    FieldLabel bankNameLabel { "bankname", "BankName" };
    juce::Label bankNumberCaptionLabel { "lBN2", "Bank number:" };
    FieldLabel bankNumberLabel { "banknumber", "1" };
    PreviewEngine engine;
    std::array<std::unique_ptr<SampleComponent>, numSlots> slots;
    ExportButton exportButton;

    LoadController loads;
    ExportRun exportRun;
    SessionDocument sessions;
    std::unique_ptr<juce::FileChooser> folderChooser;
    std::vector<std::unique_ptr<SlotGestures>> slotGestures;
    HoverTooltips tooltips { *this };
    std::unique_ptr<EditWindow> editWindow;
    std::unique_ptr<CardWindow> cardWindow;

    // Last, so that it goes first: its commands act on the parts above.
    EditorCommands commands { *this };

    void setUpSlot (int index);
    void setUpBankField (juce::Label& caption, const juce::String& captionID, juce::Label& field,
                         const juce::String& fieldID, const juce::String& tooltip,
                         int maxLength, const juce::String& allowedCharacters);

    void slotChanged (int index) override;
    void slotEditsChanged (int index) override;
    void slotLoadChanged (int index) override;

    /** An edited slot's shape depends on the mono source that the export takes. */
    void conversionChanged() override;
    void bankFieldsChanged() override;
    void statusChanged() override;

    void focusFirstControl (bool forwards);

    void chooseConversion (const ConversionOptions& options);

    /** Asks for a folder in the folder dialog, and hands on the one chosen, if any. */
    void chooseFolder (const juce::String& title, std::function<void (const juce::File&)> whenChosen);
    void takeInput (bool shouldTakeInput);

    /** An export that has ended may have written into the card on view. */
    void exportRunningChanged (bool running);

    /** The work area that a new window of the program may take, its frame
        (in the screen's pixels) left out, in the windows' units. */
    static juce::Rectangle<int> roomForAWindow (juce::BorderSize<int> frame);

    /** The frame that the window manager draws around this window, in the screen's pixels. */
    juce::BorderSize<int> frameOfThisWindow() const;

    /** The slot under a point of the editor, or -1. */
    int slotAt (juce::Point<int> position) const;
    void highlightDropTarget (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaAppWindow)
};

} // namespace Vesk
