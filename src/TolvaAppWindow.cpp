#include "TolvaAppWindow.h"

#include "TolvaColours.h"

namespace Vesk
{

namespace
{
    constexpr int editorWidth = 532, editorHeight = 719;
    constexpr int slotWidth = 254, slotHeight = 154;
    constexpr int maxBankNumberLength = 2;
    constexpr int scratchChannels = 2;
}

TolvaAppWindow::TolvaAppWindow (AudioOutput output)
{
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
    if (isExporting())
        return;

    auto bank = currentBank();
    const auto numSamples = (int) std::count_if (bank.slots.begin(), bank.slots.end(),
                                                 [] (const BankSlot& slot) { return slot.sample != nullptr; });
    showExportProgress (0, numSamples);
    takeInput (false);

    runningExport = std::make_unique<BackgroundExport> (std::move (bank), location, BackgroundExport::Callbacks {
        [this] (int converted, int total) { showExportProgress (converted, total); },
        [this] (const ExportResult& result) { exportFinished (result); } });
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
    setWantsKeyboardFocus (! shouldTakeInput);

    if (! shouldTakeInput && isShowing())
        grabKeyboardFocus();
}

bool TolvaAppWindow::keyPressed (const juce::KeyPress&)
{
    return isExporting();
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
    showStatus (describeExportStatus (result.status));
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

void TolvaAppWindow::showStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.setText (text, juce::sendNotification);
    showingLoadFailure = false;
}

} // namespace Vesk
