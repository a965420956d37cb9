#include "TolvaAppWindow.h"

namespace Vesk
{

namespace
{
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
    options.folderName = juce::File::isAbsolutePath (configHome) ? configHome : ".config";
    return options;
}

TolvaAppWindow::TolvaAppWindow (AudioOutput output, const juce::PropertiesFile::Options& settingsOptions)
{
    settings.setStorageParameters (settingsOptions);
    conversion = restoreConversionOptions (*settings.getUserSettings());

    if (output == AudioOutput::defaultDevice)
        setAudioChannels (0, 2);

    setSize (editorWidth, editorHeight);
    setLookAndFeel (&baseLookAndFeel);

    for (int channel = 1; channel <= numSlots; ++channel)
    {
        auto& slot = slots[(size_t) channel - 1];
        addAndMakeVisible (slot);
        slot.sampleNameLabel.setText (defaultSlotName (channel), juce::sendNotification);
        slot.channelLabel.setText (juce::String (channel) + ":", juce::sendNotification);
        slot.onSampleLoaded = [this] { clearLoadFailure(); };
        slot.onLoadFailed = [this] (const LoadFailure& failure) { showLoadFailure (failure); };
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
}

TolvaAppWindow::~TolvaAppWindow()
{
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
    bufferToFill.clearActiveBufferRegion();

    // A device may deliver a longer block than it announced: mix it in pieces
    // that fit the scratch buffers rather than write past them.
    const auto pieceLength = slotBuffers[0].getNumSamples();

    if (pieceLength <= 0)
        return;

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
        const juce::AudioSourceChannelInfo slotBlock (&scratch, 0, numSamples);
        slotBlock.clearActiveBufferRegion();
        slots[i].transportSource.getNextAudioBlock (slotBlock);

        for (int c = 0; c < channels; ++c)
            output.addFrom (c, startSample, scratch, c, 0, numSamples, slotMixGain);
    }
}

//==============================================================================
void TolvaAppWindow::exportFiles()
{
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
    showExportResult (Vesk::exportBank (currentBank(), location, {}, conversion));
}

juce::PopupMenu TolvaAppWindow::createConversionMenu()
{
    juce::PopupMenu menu;
    addChoiceSection (menu, "Resampler", &ConversionOptions::resampler);
    addChoiceSection (menu, "Mono from", &ConversionOptions::mono);
    addChoiceSection (menu, "Dither", &ConversionOptions::dither);
    return menu;
}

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

Bank TolvaAppWindow::currentBank() const
{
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
void TolvaAppWindow::showExportResult (const ExportResult& result)
{
    switch (result.status)
    {
        case ExportResult::Status::ok:              showExportSuccess(); break;
        case ExportResult::Status::badLocation:     showStatus ("Export fail. Bad file path"); break;
        case ExportResult::Status::badSampleName:   showStatus ("Export fail. Bad sample name"); break;
        case ExportResult::Status::couldNotWrite:   showStatus ("Export fail. Could not write"); break;
    }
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

void TolvaAppWindow::showLoadFailure (const LoadFailure& failure)
{
    showStatus ("Load fail. " + failure.file.getFileName() + ": " + failure.describeReason());
    showingLoadFailure = true;
}

void TolvaAppWindow::clearLoadFailure()
{
    if (showingLoadFailure)
        showStatus ({});
}

void TolvaAppWindow::showStatus (const juce::String& text, juce::Colour colour, const juce::String& tooltip)
{
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setTooltip (tooltip);
    statusLabel.setText (text, juce::sendNotification);
    showingLoadFailure = false;
}

} // namespace Vesk
