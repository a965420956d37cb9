/*
 * Ties the bank's model to its controls, to the preview audio and to the windows opened from the
 * editor. What the user does goes from the controls to the model, the loads or the sessions; the
 * model's listener calls then bring the controls and the preview engine up to date. The audio
 * device pulls its sound from the same engine on another thread, so it is shut down before the
 * engine is destroyed. While an export runs, clicks and keys are kept from the controls. The edit
 * and card windows belong to the editor, which deletes them in a later message when they ask to
 * close.
 */
#include "gui/app/TolvaAppWindow.h"

#include "bank/card/BankNumber.h"
#include "gui/app/DesktopScale.h"
#include "gui/app/FileDialogKeys.h"
#include "gui/look/TolvaColours.h"
#include "gui/model/StatusText.h"
#include "gui/widgets/KeyboardFocus.h"

namespace Vesk
{

namespace
{
    constexpr int editorWidth = 532, editorHeight = 719;
    constexpr int slotWidth = 254, slotHeight = 154;

    // Called from the constructor's initialiser list, so the engine must be declared before the
    // slots in the class, as the settings must be before the model that is restored from them.
    std::array<std::unique_ptr<SampleComponent>, ModuleFormat::numChannels> slotViewsOf (PreviewEngine& engine)
    {
        std::array<std::unique_ptr<SampleComponent>, ModuleFormat::numChannels> views;

        for (size_t i = 0; i < views.size(); ++i)
            views[i] = std::make_unique<SampleComponent> (engine.slot ((int) i));

        return views;
    }
}

//==============================================================================
void ExportButton::mouseDown (const juce::MouseEvent& e)
{
    // Without the button going down, releasing the mouse clicks nothing.
    if (e.mods.isPopupMenu())
    {
        if (onMenuRequested != nullptr)
            onMenuRequested();

        return;
    }

    juce::TextButton::mouseDown (e);
}

//==============================================================================
TolvaAppWindow::TolvaAppWindow (AudioOutput output, const juce::PropertiesFile::Options& settingsOptions, const juce::File& workFolder)
    : conversionSettings (settingsOptions),
      model (conversionSettings.restore()),
      slots (slotViewsOf (engine)),
      loads (model),
      exportRun (model, [this] (bool running) { exportRunningChanged (running); }),
      sessions (model, loads, conversionSettings.getFile(), workFolder)
{
    // No inputs and two outputs. The audio callbacks can start from here on, which is why the
    // engine has to be complete before the constructor's body runs. With any other output no
    // device is opened here.
    if (output == AudioOutput::defaultDevice)
        setAudioChannels (0, 2);

    setSize (editorWidth, editorHeight);
    setLookAndFeel (&baseLookAndFeel);

    for (int i = 0; i < numSlots; ++i)
        setUpSlot (i);

    exportButton.setComponentID ("export");
    exportButton.setButtonText ("Export");
    // MainWindow remembers only controls that a click does not focus, so this setting also decides
    // that Export gets the focus back after a dialog.
    exportButton.setMouseClickGrabsKeyboardFocus (false);
    exportButton.onClick = [this] { exportRun.chooseLocation(); };
    exportButton.onMenuRequested = [this]
    {
        createConversionMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton));
    };
    exportButton.setTooltip ("Browse for export location");
    addAndMakeVisible (exportButton);

    bankNameLabel.setTitle ("Bank name");
    bankNumberLabel.setTitle ("Bank number");
    setUpBankField (bankNameCaptionLabel, "bankNameCaption", bankNameLabel, "bankName", "Name the bank", ModuleFormat::maxNameLength, {});
    setUpBankField (bankNumberCaptionLabel, "bankNumberCaption", bankNumberLabel, "bankNumber", bankNumberHint(),
                    maxBankNumberDigits(), bankNumberCharacters);

    statusLabel.setComponentID ("status");
    addAndMakeVisible (statusLabel);

    bankNameLabel.onTextChange = [this] { model.setBankName (bankNameLabel.getText()); };
    bankNumberLabel.onTextChange = [this] { model.setBankNumber (bankNumberLabel.getText()); };
    // Until now nothing listened to the model: setUpSlot() showed each slot by a direct call, and
    // the bank's fields are filled by one below. Later changes arrive as listener calls.
    model.addListener (this);
    bankFieldsChanged();
    // takeInput() gives the focus to the editor itself during an export. Without this the focus
    // could stay with a slot or a field, which would then get the keys first.
    setWantsKeyboardFocus (true);

    // Tab goes through the slots, each followed by its name, then the bank's
    // fields and Export; the window around the editor says where it goes from there.
    int focusOrder = 0;

    // Counting starts at 1 because JUCE reads 0 as having no explicit order.
    for (auto& slot : slots)
        slot->setExplicitFocusOrder (++focusOrder);

    for (auto* control : std::initializer_list<juce::Component*> { &bankNumberLabel, &bankNameLabel, &exportButton })
        control->setExplicitFocusOrder (++focusOrder);
}

TolvaAppWindow::~TolvaAppWindow()
{
    model.removeListener (this);
    // The edit window was given the model and the engine's edit preview, so it goes while both
    // still exist.
    editWindow.reset();

    // Audio first: the audio thread must be done with the engine's transports
    // before anything of them is released or destroyed.
    shutdownAudio();
    setLookAndFeel (nullptr);
}

void TolvaAppWindow::setUpSlot (int index)
{
    auto& slot = *slots[(size_t) index];
    slot.setComponentID ("slot" + juce::String (index + 1));
    addAndMakeVisible (slot);
    slot.showChannel (index + 1);
    // Shows what the model already holds, as the editor is not yet its listener.
    slotChanged (index);

    slot.onPlayPressed = [this, index] { togglePreview (index); };
    slot.onFilesChosen = [this, index] (const juce::Array<juce::File>& files) { placeFiles (index, files); };
    slot.onNameEditorShown = [this, index] { model.claimSlotName (index); };
    slot.onNameChanged = [this, index] (const juce::String& name) { model.renameSlot (index, name); };
    slotGestures.push_back (std::make_unique<SlotGestures> (slot, index, [this] (int i) { showSlotMenu (i); },
                                                            [this] (int i) { openEditView (i); }));
}

void TolvaAppWindow::setUpBankField (juce::Label& caption, const juce::String& captionID, juce::Label& field,
                                     const juce::String& fieldID, const juce::String& tooltip,
                                     int maxLength, const juce::String& allowedCharacters)
{
    const auto& font = TolvaLookAndFeel::getRaisonneDemibold();

    caption.setComponentID (captionID);
    field.setComponentID (fieldID);

    caption.setFont (font.withPointHeight (10.0f));
    caption.setJustificationType (juce::Justification::left);
    caption.setEditable (false, false, false);
    addAndMakeVisible (caption);

    field.setLookAndFeel (&textFieldLookAndFeel);
    field.setFont (font.withPointHeight (14.0f));
    field.setJustificationType (juce::Justification::left);
    // A single click opens the field for typing, a double click is not needed, and the text typed
    // is kept when the focus moves away.
    field.setEditable (true, false, false);
    field.setTooltip (tooltip);
    // A Label makes a new text editor each time it is edited, so the limits are set again at each
    // showing. The field is captured by reference, being the very object that holds this callback;
    // the limits are copied, as the parameters are gone by then.
    field.onEditorShow = [&field, maxLength, allowedCharacters] { restrictLabelEditor (field, maxLength, allowedCharacters); };
    addAndMakeVisible (field);
}

void TolvaAppWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void TolvaAppWindow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    for (int i = 0; i < numSlots; ++i)
    {
        // Two columns, filled row by row. At the width of 532 the right one starts at 532 / 2 + 4
        // = 270 and ends at 524, which leaves 8 pixels at the edge and 8 between the columns.
        // Index 3 is in the right column of the second row: x = 270, y = 8 + 1 * 162 = 170.
        const auto x = (i % 2 == 0) ? 8 : w / 2 + 4;
        const auto y = 8 + (i / 2) * (slotHeight + 8);
        slots[(size_t) i]->setBounds (x, y, slotWidth, slotHeight);
    }

    // The bottom row is measured from the lower edge: at the height of 719 the captions start at
    // 656 and the fields run from 676 to 711, 8 pixels above the edge.
    bankNumberCaptionLabel.setBounds (8, h - 63, 160, 20);
    bankNumberLabel.setBounds (8, h - 43, 160, 35);
    bankNameCaptionLabel.setBounds (173, h - 63, 160, 20);
    bankNameLabel.setBounds (173, h - 43, 160, 35);
    statusLabel.setBounds (w - 168, h - 63, 160, 20);
    exportButton.setBounds (w - 168, h - 43, 160, 35);
}

//==============================================================================
void TolvaAppWindow::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    engine.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void TolvaAppWindow::releaseResources()
{
    engine.releaseResources();
}

void TolvaAppWindow::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // Runs on the audio thread, so it goes to the engine alone and leaves the model and the
    // controls to the message thread.
    engine.getNextAudioBlock (bufferToFill);
}

void TolvaAppWindow::togglePreview (int index)
{
    // A press while the slot is loading is ignored.
    if (! model.slotLoad (index).isLoading())
        engine.slot (index).toggle();
}

//==============================================================================
void TolvaAppWindow::slotChanged (int index)
{
    auto& preview = engine.slot (index);
    const auto& slot = model.slot (index);

    // Only a different sample reaches the preview, so a new name alone does not disturb one that
    // is playing. The edits are applied after the sample is shown, because they belong to the new
    // one.
    if (preview.getSample() != slot.sample)
    {
        if (slot.sample != nullptr)
            preview.show (slot.sample);
        else
            preview.clear();

        slotEditsChanged (index);
    }

    slots[(size_t) index]->showName (slot.name, model.nameSource (index) == NameSource::standard);
    // Whether the slot's source is missing is read from the model's state, not from the load, so a
    // changed slot needs its load display worked out again as well.
    slotLoadChanged (index);
}

void TolvaAppWindow::slotEditsChanged (int index)
{
    const auto& slot = model.slot (index);
    // True only with a sample, so the gain below is never asked of an empty slot; a slot without
    // edits shows 1.0.
    const auto isEdited = slot.sample != nullptr && ! slot.edits.isIdentity();
    engine.slot (index).previewEdits (slot.edits, model.conversion());

    slots[(size_t) index]->showEdits (isEdited, isEdited ? slot.sample->gainFor (model.conversion().mono) : 1.0f);
}

void TolvaAppWindow::slotLoadChanged (int index)
{
    auto& view = *slots[(size_t) index];
    const auto& load = model.slotLoad (index);
    view.showLoading (load.progress);

    // A refusal is newer than the session that left the sample missing.
    const auto& missing = model.state().missingSources[(size_t) index];
    view.showRefusal (load.refusal.isNotEmpty() ? load.refusal
                                                : missing.has_value() ? StatusText::missingSource (*missing) : juce::String());
}

void TolvaAppWindow::conversionChanged()
{
    // Slots without edits show a gain of 1.0 whatever the conversion, so only edited ones are
    // worked out again.
    for (int i = 0; i < numSlots; ++i)
        if (! model.slot (i).edits.isIdentity())
            slotEditsChanged (i);
}

void TolvaAppWindow::bankFieldsChanged()
{
    showText (bankNumberLabel, model.bank().numberText);
    showText (bankNameLabel, model.bank().name);
}

void TolvaAppWindow::statusChanged()
{
    const auto& status = model.status();
    statusLabel.setColour (juce::Label::textColourId,
                           status.tone == StatusLine::Tone::warning ? TolvaColours::warning : TolvaColours::light_text);
    statusLabel.setText (status.text, juce::dontSendNotification);
    statusLabel.setTooltip (status.tooltip);
}

//==============================================================================
void TolvaAppWindow::placeFiles (int slotIndex, const juce::Array<juce::File>& files)
{
    juce::Array<PlacedItem> items;

    // One item per file in the same order, so that an index in the plan stands for the same place
    // in both arrays.
    for (const auto& file : files)
        items.add (placedItemOf (file));

    const auto plan = planPlacement (items);

    // A negative toOpen means that nothing among the files is to be opened: all of them go to the
    // slots, starting from the one given. Otherwise slotIndex plays no part.
    if (plan.toOpen < 0)
    {
        loads.placeFiles (slotIndex, files);
        return;
    }

    const auto filesAt = [&files] (const juce::Array<int>& indexes)
    {
        juce::Array<juce::File> chosen;

        for (const auto index : indexes)
            chosen.add (files[index]);

        return chosen;
    };

    const auto& toOpen = files[plan.toOpen];

    // Whatever the plan opens that is not a session is opened as a bank folder.
    if (items[plan.toOpen] == PlacedItem::session)
        sessions.open (toOpen);
    else
        loads.openBank (toOpen);

    // Called after the opening has been asked for, since these files wait for it. Those that the
    // plan leaves out are handed over too.
    loads.placeOnceOpened (filesAt (plan.audioFiles), filesAt (plan.notOpened));
}

//==============================================================================
juce::PopupMenu TolvaAppWindow::createConversionMenu()
{
    // A menu's action runs after the menu has closed, when the editor may be gone.
    return Vesk::createConversionMenu (model.conversion(),
                                       [editor = juce::Component::SafePointer<TolvaAppWindow> (this)] (const ConversionOptions& options)
                                       {
                                           if (editor != nullptr)
                                               editor->chooseConversion (options);
                                       });
}

void TolvaAppWindow::chooseConversion (const ConversionOptions& options)
{
    model.setConversion (options);
    // The constructor fills the model from these settings, so a stored choice is there again at
    // the next start.
    conversionSettings.store (options);
}

void TolvaAppWindow::takeInput (bool shouldTakeInput)
{
    // Clicks and drops pass through to no control; the keys come to the
    // editor, which swallows them. Nothing is disabled, so nothing looks different.
    setInterceptsMouseClicks (shouldTakeInput, shouldTakeInput);

    // A slot or field that had the focus would otherwise go on getting the keys. keyPressed() uses
    // them up while the export runs. JUCE expects a component to be showing when it takes the
    // focus.
    if (! shouldTakeInput && isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void TolvaAppWindow::openBankDialog()
{
    chooseFolder ("Open a bank folder...", [this] (const juce::File& folder) { loads.openBank (folder); });
}

void TolvaAppWindow::openCardDialog()
{
    chooseFolder ("Open a card...", [this] (const juce::File& folder) { openCard (folder); });
}

void TolvaAppWindow::chooseFolder (const juce::String& title, std::function<void (const juce::File&)> whenChosen)
{
    // The dialog runs on after this method returns, so the chooser is kept as a member. A second
    // call replaces the first chooser.
    folderChooser = std::make_unique<juce::FileChooser> (title, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    launchWithKeyboard (*folderChooser,
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                        [whenChosen = std::move (whenChosen)] (const juce::FileChooser& chooser)
                        {
                            // A cancelled dialog gives an empty File, and whenChosen is not
                            // called.
                            if (chooser.getResult() != juce::File())
                                whenChosen (chooser.getResult());
                        });
}

void TolvaAppWindow::openCard (const juce::File& card)
{
    // Reset first, because assigning alone would build the new window while the old one still
    // existed.
    cardWindow.reset();
    cardWindow = std::make_unique<CardWindow> (card);

    cardWindow->onClose = [safeThis = juce::Component::SafePointer<TolvaAppWindow> (this), window = cardWindow.get()]
    {
        juce::MessageManager::callAsync ([safeThis, window]
        {
            // Another card may have been opened before this message arrives, and its window must
            // stay. The captured pointer is only compared, never followed, as its window may be
            // gone.
            if (safeThis != nullptr && safeThis->cardWindow.get() == window)
                safeThis->cardWindow.reset();
        });
    };

    cardWindow->getView().openInEditor = [this] (const juce::File& bankFolder)
    {
        // takeInput() stops clicks in the editor only; the card's window still takes them during
        // an export.
        if (exportRun.isRunning())
            return;

        loads.openBank (bankFolder);

        if (auto* window = getTopLevelComponent(); window != nullptr && window->isShowing())
            window->toFront (true);
    };

    // Another window of the program gets the frame that this one's has.
    const auto frame = frameOfThisWindow();
    // The room already has the frame taken off, while the position asked for is that of the
    // frame's corner. The window is therefore moved back by the frame's left and top, divided by
    // the scale: a title bar of 30 at a scale of 1.5 moves it up by 20.
    cardWindow->fitWithin (roomForAWindow (frame));

    // A window manager puts a new window's frame where the window asks to be.
    cardWindow->setTopLeftPosition (cardWindow->getPosition()
                                    - (juce::Point<double> (frame.getLeft(), frame.getTop()) / currentWindowScale()).roundToInt());
    cardWindow->addToDesktop();
    cardWindow->setVisible (true);
    cardWindow->toFront (true);
    giveKeyboardFocus (cardWindow->getView());
}

juce::BorderSize<int> TolvaAppWindow::frameOfThisWindow() const
{
    const auto* peer = getPeer();
    // Without a peer the editor is in no window on the desktop, and the frame counts as zero.
    return peer != nullptr ? readWindowFrame (*peer) : juce::BorderSize<int>();
}

juce::Rectangle<int> TolvaAppWindow::roomForAWindow (juce::BorderSize<int> frame)
{
    const auto room = frame.subtractedFrom (screenWorkArea());

    // JUCE's userArea is already in its own units, so this fallback is not divided by the scale.
    // The usual path is: a work area of 1920 by 1050 less a title bar of 30 gives 1920 by 1020,
    // and at a scale of 1.5 a room of 1280 by 680.
    if (room.isEmpty())
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    return (room.toDouble() / currentWindowScale()).toNearestInt();
}

void TolvaAppWindow::exportRunningChanged (bool running)
{
    takeInput (! running);

    // The export may have written to the card on show, so its view reads it again.
    if (! running && cardWindow != nullptr)
        cardWindow->getView().getModel().refresh();
}

void TolvaAppWindow::showSlotMenu (int index)
{
    // Clearing a copy of the state and comparing tells the menu whether the slot holds anything to
    // clear; the model is not touched.
    auto asAtStartUp = model.state();
    Vesk::clearSlot (asAtStartUp, index);

    auto menu = createSlotMenu (model.slot (index).sample != nullptr, model.state() == asAtStartUp);

    // Shown at the mouse, with no component to take the look from.
    menu.setLookAndFeel (&baseLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis = juce::Component::SafePointer<TolvaAppWindow> (this), index] (int result)
                        {
                            // JUCE gives 0 for a menu closed without a choice, and other results
                            // are cast straight to SlotAction, so no action may have the value 0.
                            if (safeThis != nullptr && result != 0)
                                safeThis->performSlotAction (index, (SlotAction) result);
                        });
}

void TolvaAppWindow::performSlotAction (int index, SlotAction action)
{
    // A reference into the model, read only by showFile, which does not change the slot before
    // reading it.
    const auto& sample = model.slot (index).sample;

    switch (action)
    {
        case SlotAction::load:
            slots[(size_t) index]->openClicked();
            break;

        case SlotAction::clear:
            loads.clearSlot (index);
            break;

        case SlotAction::edit:
            openEditView (index);
            break;

        case SlotAction::showFile:
            if (sample == nullptr)
                break;

            // The sample stays in its slot when its file is moved or deleted, so the file is
            // looked for each time.
            if (sample->file.existsAsFile())
                revealFile (sample->file);
            else
                model.showLoadFailure (StatusText::fileGone (sample->file));

            break;
    }
}

void TolvaAppWindow::openEditView (int index)
{
    // A menu's choice arrives after the menu has closed, when the sample may already have gone.
    if (model.slot (index).sample == nullptr)
        return;

    // The old window goes before the new one is made, since both are given the same edit preview
    // of the engine.
    editWindow.reset();
    editWindow = std::make_unique<EditWindow> (model, index, engine.edit());

    // Closing and a sample gone come from inside the window's own calls: it goes once they have returned.
    const auto closeLater = [safeThis = juce::Component::SafePointer<TolvaAppWindow> (this), window = editWindow.get()]
    {
        juce::MessageManager::callAsync ([safeThis, window]
        {
            if (safeThis != nullptr && safeThis->editWindow.get() == window)
                safeThis->editWindow.reset();
        });
    };

    editWindow->onClose = closeLater;
    editWindow->getView().onSampleGone = closeLater;
    // The edit window is not a child of the editor, so JUCE would not pass its unused keys on to
    // the editor's commands by itself.
    editWindow->getView().onOtherKey = [this] (const juce::KeyPress& key) { return keyPressed (key); };

    // An editor that is not on screen, as in the tests, keeps its edit window off the desktop too.
    if (isShowing())
    {
        editWindow->addToDesktop();
        editWindow->setVisible (true);
        editWindow->toFront (true);
        giveKeyboardFocus (editWindow->getView());
    }
}

//==============================================================================
bool TolvaAppWindow::keyPressed (const juce::KeyPress& key)
{
    // During an export the answer is true without the commands being asked, which tells JUCE that
    // the key is used up.
    return exportRun.isRunning() || commands.keyPressed (key);
}

void TolvaAppWindow::moveFocus (bool forwards)
{
    auto* focused = getCurrentlyFocusedComponent();

    // With the focus on the window itself, as at start-up, there is no sibling control to move to,
    // so the move starts at the first control, or at the last when going backwards. With no focus
    // at all nothing happens.
    if (focused == getTopLevelComponent())
        focusFirstControl (forwards);
    else if (focused != nullptr)
        focused->moveKeyboardFocusToSibling (forwards);
}

int TolvaAppWindow::slotWithFocus() const
{
    // Passing false leaves out the slot's children: while a control inside a slot has the focus,
    // that slot does not count.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->hasKeyboardFocus (false))
            return (int) i;

    return -1;
}

void TolvaAppWindow::focusFirstControl (bool forwards)
{
    // The list follows the explicit order set in the constructor.
    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (this);

    if (! controls.empty())
        (forwards ? controls.front() : controls.back())->grabKeyboardFocus();
}

//==============================================================================
bool TolvaAppWindow::isInterestedInDragSource (const SourceDetails& details)
{
    return draggedSlotIndex (details).has_value() || ! draggedFiles (details).isEmpty();
}

void TolvaAppWindow::itemDragMove (const SourceDetails& details)
{
    // Over a gap slotAt() gives -1, which matches no slot, so the highlight goes out.
    highlightDropTarget (slotAt (details.localPosition));
}

void TolvaAppWindow::itemDragExit (const SourceDetails&)
{
    highlightDropTarget (-1);
}

void TolvaAppWindow::itemDropped (const SourceDetails& details)
{
    // JUCE ends a drag with a drop without calling itemDragExit(), so the highlight is taken away
    // here.
    highlightDropTarget (-1);
    const auto from = draggedSlotIndex (details);
    const auto to = slotAt (details.localPosition);

    // A slot dropped on itself or outside the slots changes nothing.
    if (from.has_value() && to >= 0 && to != *from)
        loads.swapSlots (*from, to);

    if (const auto files = draggedFiles (details); ! files.isEmpty() && to >= 0)
        placeFiles (to, files);
}

int TolvaAppWindow::slotAt (juce::Point<int> position) const
{
    // The 8-pixel gaps belong to no slot: x = 265 lies between the columns, which end at 262 and
    // start at 270, and gives -1.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->getBounds().contains (position))
            return (int) i;

    return -1;
}

void TolvaAppWindow::highlightDropTarget (int index)
{
    // Every slot is told, so the one highlighted before is cleared in the same pass.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i]->showAsDropTarget ((int) i == index);
}

} // namespace Vesk
