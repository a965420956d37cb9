/*
 * Ties the sample slots, the bank's labels, the undo history and the background work into one
 * editor window. The widgets themselves hold the current bank: captureState reads them into an
 * EditorState and applyState writes one back. Swaps, clears and opened banks go through change(),
 * which makes each a single undo step, while file loads report to loadEnded, which records a step
 * for a lone load or for a whole group of placed files. An export works on a copy of the bank and
 * holds off mouse and keyboard until it reports back. The audio methods work on the slots'
 * transports and the scratch buffers.
 */
#include "TolvaAppWindow.h"

#include "StatusText.h"
#include "TolvaColours.h"

namespace Vesk
{

namespace
{
    // These sizes fit the layout in resized(): 8 + 254 + 8 + 254 + 8 = 532 across. Down, four rows
    // of 154 with gaps of 8 end at 8 + 4 * 162 = 656, which is 719 - 63, where the captions begin.
    // Change one and the others must follow.
    constexpr int editorWidth = 532, editorHeight = 719;
    constexpr int slotWidth = 254, slotHeight = 154;
    constexpr int maxBankNumberLength = 2;
    constexpr int scratchChannels = 2;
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
juce::PropertiesFile::Options TolvaAppWindow::programSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JUCE_APPLICATION_NAME_STRING;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // An absolute folder name stands on its own; a relative one is taken from the home folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset variable is not an absolute path either, so it takes the same way as a relative
    // one.
    options.folderName = juce::File::isAbsolutePath (configHome) ? configHome : ".config";
    return options;
}

TolvaAppWindow::TolvaAppWindow (AudioOutput output, const juce::PropertiesFile::Options& settingsOptions)
    : history ([this] { return captureState(); },
               [this] (const EditorState& state) { applyState (state); })
{
    // The storage parameters come first, since getUserSettings() needs them to find its file.
    settings.setStorageParameters (settingsOptions);
    conversion = restoreConversionOptions (*settings.getUserSettings());

    // From here on the device may call the audio methods, before the loop below has set up the
    // slots. They need only the slots and buffers, which exist already as members. With any other
    // output value no device is opened here.
    if (output == AudioOutput::defaultDevice)
        setAudioChannels (0, 2);

    setSize (editorWidth, editorHeight);
    setLookAndFeel (&baseLookAndFeel);

    // Channels count from 1 as the user sees them, slot indexes from 0: channel 3 is slots[2], and
    // its callbacks pass on 2.
    for (int channel = 1; channel <= numSlots; ++channel)
    {
        auto& slot = slots[(size_t) channel - 1];
        addAndMakeVisible (slot);
        slot.sampleNameLabel.setText (defaultSlotName (channel), juce::sendNotification);
        slot.channelLabel.setText (juce::String (channel) + ":", juce::sendNotification);
        slot.onSampleLoaded = [this, channel] { loadEnded (channel - 1, nullptr); };
        slot.onLoadFailed = [this, channel] (const LoadFailure& failure) { loadEnded (channel - 1, &failure); };
        slot.onFilesChosen = [this, channel] (const juce::Array<juce::File>& files) { placeFiles (channel - 1, files); };
        // Set after the label has its default text, because setText with a notification calls
        // onTextChange, and the history has no starting state to compare with yet.
        slot.sampleNameLabel.onTextChange = [this, channel] { renamedSlot (channel - 1); };
        slotGestures.push_back (std::make_unique<SlotGestures> (slot, channel - 1, [this] (int index) { showSlotMenu (index); }));
    }

    addAndMakeVisible (tooltipWindow);

    exportButton.setButtonText ("Export");
    exportButton.onClick = [this] { exportFiles(); };
    exportButton.onMenuRequested = [this] { showConversionMenu(); };
    exportButton.setTooltip ("Browse for export location");
    addAndMakeVisible (exportButton);

    const auto& font = TolvaLookAndFeel::getRaisonneDemibold();

    bankNameCaptionLabel.setFont (font.withPointHeight (10.0f));
    bankNameCaptionLabel.setJustificationType (juce::Justification::left);
    bankNameCaptionLabel.setEditable (false, false, false);
    addAndMakeVisible (bankNameCaptionLabel);

    bankNameLabel.setLookAndFeel (&textFieldLookAndFeel);
    bankNameLabel.setFont (font.withPointHeight (14.0f));
    bankNameLabel.setJustificationType (juce::Justification::left);
    bankNameLabel.setEditable (true, false, false);
    bankNameLabel.setTooltip ("Name the bank");
    // The limits are put on at each opening, since a label makes a new text editor every time it
    // is edited.
    bankNameLabel.onEditorShow = [this] { restrictLabelEditor (bankNameLabel, ModuleFormat::maxNameLength); };
    addAndMakeVisible (bankNameLabel);

    bankNumberCaptionLabel.setFont (font.withPointHeight (10.0f));
    bankNumberCaptionLabel.setJustificationType (juce::Justification::left);
    bankNumberCaptionLabel.setEditable (false, false, false);
    addAndMakeVisible (bankNumberCaptionLabel);

    bankNumberLabel.setLookAndFeel (&textFieldLookAndFeel);
    bankNumberLabel.setFont (font.withPointHeight (14.0f));
    bankNumberLabel.setJustificationType (juce::Justification::left);
    bankNumberLabel.setEditable (true, false, false);
    bankNumberLabel.setTooltip ("This should be a number between 1 and 99");
    bankNumberLabel.onEditorShow = [this] { restrictLabelEditor (bankNumberLabel, maxBankNumberLength, "0123456789"); };
    addAndMakeVisible (bankNumberLabel);

    addAndMakeVisible (statusLabel);

    bankNameLabel.onTextChange = [this] { history.record ("Rename bank"); };
    bankNumberLabel.onTextChange = [this] { history.record ("Renumber bank"); };
    setWantsKeyboardFocus (true);
    // Must stay last: it captures what the labels and slots show as the state that undo can go
    // back to. Anything set up after it would count as a change and slip into the first recorded
    // step.
    history.restart();
}

TolvaAppWindow::~TolvaAppWindow()
{
    // An export still running is let finish: cut off, it would leave the bank half written.
    runningExport.reset();

    // Audio first: the audio thread must be done with the slots' transports
    // before anything of them is released or destroyed.
    shutdownAudio();
    setLookAndFeel (nullptr);
}

void TolvaAppWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void TolvaAppWindow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Fills two columns row by row. Slot 5 is in the right column of the third row: x = 532 / 2 +
    // 4 = 270, y = 8 + 2 * 162 = 332.
    for (int i = 0; i < numSlots; ++i)
    {
        const auto x = (i % 2 == 0) ? 8 : w / 2 + 4;
        const auto y = 8 + (i / 2) * (slotHeight + 8);
        slots[(size_t) i].setBounds (x, y, slotWidth, slotHeight);
    }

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
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i].transportSource.prepareToPlay (samplesPerBlockExpected, sampleRate);
        // The last flag keeps the memory when the block gets shorter, but getNumSamples() then
        // still reports the new length, which getNextAudioBlock takes as its piece length.
        slotBuffers[i].setSize (scratchChannels, samplesPerBlockExpected, false, true, true);
    }
}

void TolvaAppWindow::releaseResources()
{
    for (auto& slot : slots)
        slot.transportSource.releaseResources();
}

void TolvaAppWindow::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    // Cleared first because mixSlots only adds to the output, and so that the early return below
    // leaves silence instead of whatever the buffer held.
    bufferToFill.clearActiveBufferRegion();

    // A device may deliver a longer block than it announced: mix it in pieces
    // that fit the scratch buffers rather than write past them.
    const auto pieceLength = slotBuffers[0].getNumSamples();

    // Zero means the scratch buffers have no size yet. Apart from having nowhere to mix, the loop
    // below would step by zero and never end.
    if (pieceLength <= 0)
        return;

    // With scratch buffers of 512 samples, a block of 1200 is mixed in pieces of 512, 512 and 176,
    // at offsets 0, 512 and 1024.
    for (int done = 0; done < bufferToFill.numSamples; done += pieceLength)
        mixSlots (*bufferToFill.buffer, bufferToFill.startSample + done,
                  juce::jmin (pieceLength, bufferToFill.numSamples - done));
}

void TolvaAppWindow::mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Output channels beyond the scratch buffers' two stay silent.
    const auto channels = juce::jmin (output.getNumChannels(), scratchChannels);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& scratch = slotBuffers[i];
        // The scratch buffer is used from its start for every piece; only the position in the
        // output moves on.
        const juce::AudioSourceChannelInfo slotBlock (&scratch, 0, numSamples);
        slotBlock.clearActiveBufferRegion();
        slots[i].transportSource.getNextAudioBlock (slotBlock);

        // On a mono output only scratch channel 0 is added; the right channel is not folded into
        // it.
        for (int c = 0; c < channels; ++c)
            output.addFrom (c, startSample, scratch, c, 0, numSamples, slotMixGain);
    }
}

//==============================================================================
void TolvaAppWindow::exportFiles()
{
    // Kept in a member because launchAsync returns at once, and the chooser must live until its
    // callback has run.
    exportChooser = std::make_unique<juce::FileChooser> ("Select export location...",
                                                         juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                         juce::String(),
                                                         true, false, nullptr);

    exportChooser->launchAsync (juce::FileBrowserComponent::openMode
                                    | juce::FileBrowserComponent::canSelectDirectories
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [this] (const juce::FileChooser& chooser) { exportBank (chooser.getResult()); });
}

void TolvaAppWindow::exportBank (const juce::File& location)
{
    // Assigning runningExport below would destroy an export still in progress, so a second one is
    // refused.
    if (isExporting())
        return;

    auto bank = currentBank();
    // Counted before the bank is moved into the export below. Slots without a sample do not count,
    // so a bank with three samples starts at "1 of 3".
    const auto numSamples = (int) std::count_if (bank.slots.begin(), bank.slots.end(),
                                                 [] (const BankSlot& slot) { return slot.sample != nullptr; });
    showExportProgress (0, numSamples);
    // The counterpart is in exportFinished, which gives the input back whether the export
    // succeeded or failed.
    takeInput (false);

    runningExport = std::make_unique<BackgroundExport> (std::move (bank), location, conversion, BackgroundExport::Callbacks {
        [this] (int converted, int total) { showExportProgress (converted, total); },
        [this] (const ExportResult& result) { exportFinished (result); } });
}

juce::PopupMenu TolvaAppWindow::createConversionMenu()
{
    juce::PopupMenu menu;
    addChoiceSection (menu, "Resampler", &ConversionOptions::resampler);
    addChoiceSection (menu, "Mono from", &ConversionOptions::mono);
    addChoiceSection (menu, "Dither", &ConversionOptions::dither);
    return menu;
}

// The member pointer says which field of ConversionOptions a section stands for, so one function
// serves the resampler, the mono source and the dither. The item equal to the field's present
// value is ticked, and choosing an item writes that field alone.
template <typename Choice>
void TolvaAppWindow::addChoiceSection (juce::PopupMenu& menu, const juce::String& title, Choice ConversionOptions::* choiceInOptions)
{
    menu.addSectionHeader (title);

    for (const auto choice : allChoices<Choice>())
    {
        // A menu's action runs after the menu has closed, when the editor may be gone.
        menu.addItem (nameOf (choice), true, conversion.*choiceInOptions == choice,
                      [editor = juce::Component::SafePointer<TolvaAppWindow> (this), choiceInOptions, choice]
                      {
                          if (editor != nullptr)
                          {
                              // Starts from the options as they are when the item is chosen, not
                              // when the menu was built, so the other choices are kept.
                              auto options = editor->conversion;
                              options.*choiceInOptions = choice;
                              editor->setConversionOptions (options);
                          }
                      });
    }
}

void TolvaAppWindow::showConversionMenu()
{
    createConversionMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&exportButton));
}

void TolvaAppWindow::setConversionOptions (const ConversionOptions& options)
{
    conversion = options;

    // Saved at once, so that a choice survives however the program ends.
    storeConversionOptions (*settings.getUserSettings(), conversion);
    settings.saveIfNeeded();
}

void TolvaAppWindow::exportFinished (const ExportResult& result)
{
    runningExport.reset();
    takeInput (true);
    showExportResult (result);
}

void TolvaAppWindow::takeInput (bool shouldTakeInput)
{
    // Clicks and drops pass through to no control; the keys come to the
    // editor, which swallows them. Nothing is disabled, so nothing looks different.
    setInterceptsMouseClicks (shouldTakeInput, shouldTakeInput);

    // With the focus here, keyPressed receives the keys and can swallow them. Only a component
    // that is on screen may grab the focus, hence the test.
    if (! shouldTakeInput && isShowing())
        grabKeyboardFocus();
}


Bank TolvaAppWindow::currentBank() const
{
    // Read afresh from the widgets at each call; the window keeps no second copy of the bank that
    // could drift from what is shown. A label's getText() gives its last accepted text, not what
    // is being typed in an open editor.
    Bank bank;
    bank.numberText = bankNumberLabel.getText();
    bank.name = bankNameLabel.getText();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        bank.slots[i].sample = slots[i].sample;
        bank.slots[i].name = slots[i].sampleNameLabel.getText();
    }

    return bank;
}

//==============================================================================
EditorState TolvaAppWindow::captureState() const
{
    EditorState state;
    state.bank = currentBank();

    for (size_t i = 0; i < slots.size(); ++i)
        state.nameColours[i] = slots[i].sampleNameLabel.findColour (juce::Label::textColourId);

    return state;
}

// Setting a label with a notification runs its onTextChange, which asks the history to record.
// This makes no extra steps only because recording is held back during both uses: change() holds
// an Edit, and the history ignores record() while it puts a step back. A call from elsewhere would
// split one change into a step for every label that differs.
void TolvaAppWindow::applyState (const EditorState& state)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        const auto& target = state.bank.slots[i];

        // Samples are compared as pointers, and a slot that keeps its sample is not shown anew.
        // Undoing a rename, for example, leaves every slot's sample alone.
        if (slot.sample != target.sample)
        {
            if (target.sample != nullptr)
                slot.showSample (target.sample);
            else
                slot.clearSample();
        }

        // Name and colour follow the sample, because a load sets the name as well and the name in
        // the state must win.
        slot.sampleNameLabel.setText (target.name, juce::sendNotification);
        slot.sampleNameLabel.setColour (juce::Label::textColourId, state.nameColours[i]);
    }

    bankNumberLabel.setText (state.bank.numberText, juce::sendNotification);
    bankNameLabel.setText (state.bank.name, juce::sendNotification);
}

// The edit works on a copy, so the widgets change only once, in applyState. The Edit object has to
// exist before that call; its destructor, run on leaving, records the difference as one step. An
// edit that changed nothing leaves no step.
void TolvaAppWindow::change (const juce::String& stepName, const std::function<void (EditorState&)>& edit)
{
    auto state = captureState();
    edit (state);

    const BankHistory::Edit step (history, stepName);
    applyState (state);
}

// Tells a name typed by the user from one set by a load. If the slot still has the sample of the
// last recorded step, only the name can be new; if the sample differs, loadEnded or
// finishPlacement records both together.
void TolvaAppWindow::renamedSlot (int index)
{
    // A load sets the name too: that step is recorded once the load is done.
    if (slots[(size_t) index].sample == history.recordedState().bank.slots[(size_t) index].sample)
        history.record ("Rename sample");
}

//==============================================================================
void TolvaAppWindow::openBankDialog()
{
    bankChooser = std::make_unique<juce::FileChooser> ("Open a bank folder...",
                                                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    bankChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  // A cancelled dialog gives an empty File; going on with it would
                                  // cancel the running loads for nothing.
                                  if (chooser.getResult() != juce::File())
                                      openBank (chooser.getResult());
                              });
}

void TolvaAppWindow::openBank (const juce::File& folder)
{
    // Comes before the new message and the new task: it blanks the status line and drops
    // pendingBankRead if an earlier bank was still being read.
    cancelLoads();
    showStatus ("Opening " + folder.getFileName() + "...", TolvaColours::light_text);

    // The first function runs on a loading thread, so it captures only its own copy of the folder
    // and nothing of the window. The second one may use the window.
    pendingBankRead = BackgroundTask<BankReadResult>::start (*loadThreads,
                                                             [folder] (const LoadProgress&) { return readBank (folder); },
                                                             [this, folder] (const BankReadResult& read) { bankRead (folder, read); });
}

void TolvaAppWindow::bankRead (const juce::File& folder, const BankReadResult& read)
{
    // Cleared before anything is shown: cancelLoads takes a non-null value as a read still
    // running, and the next undo or redo could then wipe the notice set below.
    pendingBankRead = nullptr;

    if (! read.isBank)
    {
        showLoadNotice (StatusText::noBank (folder));
        return;
    }

    change ("Open bank", [&read] (EditorState& state)
    {
        for (size_t i = 0; i < state.bank.slots.size(); ++i)
        {
            // Every slot is replaced, the empty ones too, so no sample of the previous bank stays
            // among the new ones.
            state.bank.slots[i] = read.bank.slots[i];
            state.nameColours[i] = read.bank.slots[i].sample != nullptr ? NameColours::given() : NameColours::untouched();
        }

        // A folder that gives no number, or no name, leaves the editor's own text as it is.
        if (read.hasNumber)
            state.bank.numberText = read.bank.numberText;

        if (read.hasName)
            state.bank.name = read.bank.name;
    });

    showLoadNotice (StatusText::openedBank (folder, read));
}

void TolvaAppWindow::placeFiles (int slotIndex, const juce::Array<juce::File>& files)
{
    if (files.size() == 1 && files.getFirst().isDirectory())
    {
        openBank (files.getFirst());
        return;
    }

    std::array<bool, numSlots> filled {};

    // A slot that is still loading counts as filled, so that a second drop sees it as taken
    // already.
    for (size_t i = 0; i < slots.size(); ++i)
        filled[i] = slots[i].sample != nullptr || slots[i].isLoading();

    const auto targets = slotsForFiles (filled, slotIndex, files.size());

    // Files dropped while earlier ones still load join the same placement, and all of them become
    // one undo step.
    if (! placement.has_value())
        placement.emplace();

    for (int i = 0; i < targets.size(); ++i)
    {
        // Entered before the load starts, since loadEnded looks the slot up here to tell a placed
        // file from one loaded on the slot itself.
        placement->slotsLoading.insert (targets[i]);
        slots[(size_t) targets[i]].openAndLoadFile (files[i]);
    }

    // What is left found no slot: with five files and three targets, files[3] and files[4] go into
    // the notice.
    for (int i = targets.size(); i < files.size(); ++i)
        placement->notPlaced.add (files[i]);
}

void TolvaAppWindow::loadEnded (int slotIndex, const LoadFailure* failure)
{
    // The erase both asks and removes: it returns 1 only for a slot this placement was waiting
    // for. The test before it keeps an absent placement from being used.
    const auto placed = placement.has_value() && placement->slotsLoading.erase (slotIndex) > 0;

    if (! placed)
    {
        // A load started on the slot itself, outside any placement.
        if (failure != nullptr)
        {
            // A file that could not be read left the slot as it was, so there is no step to
            // record.
            showLoadNotice (StatusText::loadFailure (*failure));
            return;
        }

        clearLoadFailure();
        history.record ("Load");
        return;
    }

    if (failure != nullptr)
        placement->failures.add (*failure);
    else
        placement->anyLoaded = true;

    // The loads may end in any order. With three files, the first two calls only note their
    // outcome and the third records the step.
    if (placement->slotsLoading.empty())
        finishPlacement();
}

void TolvaAppWindow::finishPlacement()
{
    // Taken out before recording and reporting, so that the next drop begins a placement of its
    // own.
    const auto finished = std::exchange (placement, std::nullopt);
    // Recorded even when some files failed, for those that did load; if none did, nothing has
    // changed and no step is made.
    history.record ("Load");

    const auto problems = StatusText::placement (finished->failures, finished->notPlaced);

    if (problems.isNotEmpty())
        showLoadNotice (problems);
    else if (finished->anyLoaded)
        clearLoadFailure();
}

void TolvaAppWindow::undo()
{
    // Files still loading are the newest change, not yet a step: undoing
    // drops them.
    if (isLoadingAnything())
        cancelLoads();
    else
        history.undo();
}

void TolvaAppWindow::redo()
{
    // A load left running would record its step after the redo, and a new step discards those
    // still waiting to be redone.
    cancelLoads();
    history.redo();
}

bool TolvaAppWindow::isLoadingAnything() const
{
    return isOpeningBank() || std::any_of (slots.begin(), slots.end(), [] (const SampleComponent& slot) { return slot.isLoading(); });
}

void TolvaAppWindow::cancelLoads()
{
    for (auto& slot : slots)
        slot.cancelLoad();

    // A cancelled load does not call back, so a placement left here would wait for its slots for
    // good, and later drops would join it.
    placement.reset();

    // Blanks the line only if a bank was being read, as it then says "Opening ..."; any other
    // message stays.
    if (std::exchange (pendingBankRead, nullptr) != nullptr)
        showStatus ({});
}

void TolvaAppWindow::swapSlots (int indexA, int indexB)
{
    // A load belongs to its slot, not to the sample: landing after the swap, it would replace what
    // had just been moved there.
    if (slots[(size_t) indexA].isLoading() || slots[(size_t) indexB].isLoading())
        return;

    // The qualified name is needed: inside the class, a plain swapSlots would find this method
    // instead of the function that works on the state.
    change ("Swap", [=] (EditorState& state) { Vesk::swapSlots (state, indexA, indexB); });
}

void TolvaAppWindow::clearSlot (int index)
{
    if (slots[(size_t) index].isLoading())
        return;

    change ("Clear", [=] (EditorState& state) { Vesk::clearSlot (state, index); });
}

void TolvaAppWindow::showSlotMenu (int index)
{
    // Clears the slot in a copy only. If the copy still equals the present state, clearing would
    // change nothing, and the menu is told so.
    auto asAtStartUp = captureState();
    Vesk::clearSlot (asAtStartUp, index);

    createSlotMenu (slots[(size_t) index].sample != nullptr, captureState() == asAtStartUp)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis = juce::Component::SafePointer<TolvaAppWindow> (this), index] (int result)
                        {
                            // A result of 0 means that the menu was dismissed, so no SlotAction
                            // may have the value 0. The window may also have gone while the menu
                            // was open.
                            if (safeThis != nullptr && result != 0)
                                safeThis->performSlotAction (index, (SlotAction) result);
                        });
}

void TolvaAppWindow::performSlotAction (int index, SlotAction action)
{
    auto& slot = slots[(size_t) index];

    switch (action)
    {
        case SlotAction::load:
            slot.openClicked();
            break;

        case SlotAction::clear:
            clearSlot (index);
            break;

        case SlotAction::showFile:
            // Asked again here, because the slot may have been emptied between building the menu
            // and choosing from it.
            if (slot.sample == nullptr)
                break;

            // The sample remembers the path it was loaded from, but the file may have been moved
            // or deleted since.
            if (slot.sample->file.existsAsFile())
                revealFile (slot.sample->file);
            else
                showLoadNotice (StatusText::fileGone (slot.sample->file));

            break;
    }
}

//==============================================================================
bool TolvaAppWindow::keyPressed (const juce::KeyPress& key)
{
    if (isExporting())
        return true;

    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // A KeyPress compares its modifiers exactly, so command+shift+Z does not match the undo test
    // and reaches the redo one.
    if (key == juce::KeyPress ('o', command, 0))
        openBankDialog();
    else if (key == juce::KeyPress ('z', command, 0))
        undo();
    else if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
        redo();
    else
        return false;

    return true;
}

//==============================================================================
bool TolvaAppWindow::isInterestedInDragSource (const SourceDetails& details)
{
    return draggedSlotIndex (details).has_value();
}

void TolvaAppWindow::itemDragMove (const SourceDetails& details)
{
    highlightDropTarget (slotAt (details.localPosition));
}

void TolvaAppWindow::itemDragExit (const SourceDetails&)
{
    highlightDropTarget (-1);
}

void TolvaAppWindow::itemDropped (const SourceDetails& details)
{
    highlightDropTarget (-1);
    const auto from = draggedSlotIndex (details);
    const auto to = slotAt (details.localPosition);

    // A drop in a gap between slots gives -1, and a drop on the slot it came from would swap it
    // with itself; neither makes a step.
    if (from.has_value() && to >= 0 && to != *from)
        swapSlots (*from, to);
}

int TolvaAppWindow::slotAt (juce::Point<int> position) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].getBounds().contains (position))
            return (int) i;

    return -1;
}

// Sets every slot's border, so moving on to another slot also resets the last one, and -1 resets
// them all. No repaint is asked for: the slots repaint themselves on their own timer.
void TolvaAppWindow::highlightDropTarget (int index)
{
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].borderColour = (int) i == index ? TolvaColours::black : TolvaColours::border;
}

//==============================================================================
//==============================================================================
void TolvaAppWindow::showExportProgress (int samplesConverted, int samplesInBank)
{
    // The sample being converted is named, not the ones done: "1 of 8" from the start.
    if (samplesInBank > 0)
        showStatus ("Exporting " + juce::String (juce::jmin (samplesConverted + 1, samplesInBank))
                        + " of " + juce::String (samplesInBank) + "...",
                    TolvaColours::light_text);
}

void TolvaAppWindow::showExportResult (const ExportResult& result)
{
    if (result.wasOk())
        showExportSuccess();
    else
        showStatus (describeExportStatus (result.status));
}

void TolvaAppWindow::showExportSuccess()
{
    // The status line holds about thirty letters: the choices in brief, and in full when hovered.
    if (conversion.isStandard())
        showStatus ({});
    else
        showStatus ("Exported: " + abbreviateNonStandardChoices (conversion), TolvaColours::light_text,
                    "Exported with " + describeNonStandardChoices (conversion));
}

void TolvaAppWindow::clearLoadFailure()
{
    // Only a notice about loading is taken down; the outcome of an export stays readable after a
    // later load.
    if (showingLoadFailure)
        showStatus ({});
}

void TolvaAppWindow::showLoadNotice (const juce::String& text)
{
    showStatus (text);
    // Set after showStatus, which resets the flag for every message.
    showingLoadFailure = text.isNotEmpty();
}

void TolvaAppWindow::showStatus (const juce::String& text, juce::Colour colour, const juce::String& tooltip)
{
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setText (text, juce::sendNotification);
    // Without a tooltip of its own, the text is repeated there, so a message too long for the line
    // can still be read in full.
    statusLabel.setTooltip (tooltip.isNotEmpty() ? tooltip : text);
    showingLoadFailure = false;
}

} // namespace Vesk
