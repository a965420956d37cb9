#include "TolvaAppWindow.h"

#include "SampleConversion.h"
#include "TolvaColours.h"

namespace Vesk
{

namespace
{
    constexpr int editorWidth = 532, editorHeight = 719;
    constexpr int slotWidth = 254, slotHeight = 154;
    constexpr int maxBankNameLength = 8, maxBankNumberLength = 2;
    constexpr int scratchChannels = 2;
}

TolvaAppWindow::TolvaAppWindow()
{
    setAudioChannels (0, 2);
    setSize (editorWidth, editorHeight);
    setLookAndFeel (&baseLookAndFeel);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto channel = juce::String ((int) i + 1);
        addAndMakeVisible (slots[i]);
        slots[i].sampleNameLabel.setText ("Chan " + channel, juce::sendNotification);
        slots[i].channelLabel.setText (channel + ":", juce::sendNotification);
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
    bankNameLabel.onEditorShow = [this] { restrictLabelEditor (bankNameLabel, maxBankNameLength); };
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
    statusLabel.setColour (juce::Label::textColourId, TolvaColours::warning);
    statusLabel.setText ("Export fail", juce::sendNotification);

    if (! location.hasWriteAccess())
    {
        statusLabel.setText ("Export fail. Bad file path", juce::sendNotification);
        return;
    }

    if (! allSampleNamesAreLegal())
    {
        statusLabel.setText ("Export fail. Bad sample name", juce::sendNotification);
        return;
    }

    auto allWritten = location.isDirectory() || location.createDirectory().wasOk();

    // Every sample is read before any channel folder goes: a slot may have
    // been loaded from the very bank that is being written over.
    ConvertedSamples converted;
    allWritten = convertLoadedSamples (location, converted) && allWritten;
    allWritten = replaceChannelFolders (location, converted) && allWritten;

    const auto bankFolder = bankFolderIn (location);
    const juce::File infoFile (bankFolder.getFullPathName() + "/info.txt");

    // With no sample loaded and no earlier export there is no bank folder to
    // hold the info file; nothing was meant to be written then.
    if (! writeBankInfo (infoFile, bankNameLabel.getText()) && bankFolder.isDirectory())
        allWritten = false;

    statusLabel.setText (allWritten ? juce::String() : juce::String ("Export fail. Could not write"),
                         juce::sendNotification);
}

bool TolvaAppWindow::convertLoadedSamples (const juce::File& location, ConvertedSamples& converted) const
{
    // The temporary files live in the bank folder, beside their targets but
    // outside the channel folders that are about to be replaced.
    const auto bankFolder = bankFolderIn (location);
    auto allConverted = ! anySlotLoaded() || bankFolder.createDirectory().wasOk();

    for (int channel = 1; channel <= numSlots; ++channel)
    {
        const auto& slot = slots[(size_t) channel - 1];

        if (slot.readerSource == nullptr)
            continue;

        const juce::File sampleFile (channelFolderIn (location, channel).getFullPathName()
                                     + "/" + slot.sampleNameLabel.getText() + ".wav");
        auto temporary = std::make_unique<juce::TemporaryFile> (
            sampleFile, bankFolder.getNonexistentChildFile (".export " + juce::String (channel), ".wav", false));

        if (writeSampleFile (slot, temporary->getFile()))
            converted[(size_t) channel - 1] = std::move (temporary);
        else
            allConverted = false;
    }

    return allConverted;
}

bool TolvaAppWindow::replaceChannelFolders (const juce::File& location, ConvertedSamples& converted) const
{
    auto allReplaced = true;

    for (int channel = 1; channel <= numSlots; ++channel)
    {
        auto& temporary = converted[(size_t) channel - 1];

        // A slot that could not be converted keeps what an earlier export left.
        if (temporary == nullptr)
            continue;

        const auto channelFolder = channelFolderIn (location, channel);

        if (channelFolder.isDirectory())
            allReplaced = channelFolder.deleteRecursively() && allReplaced;

        channelFolder.createDirectory();
        allReplaced = temporary->overwriteTargetFileWithTemporary() && allReplaced;
    }

    return allReplaced;
}

bool TolvaAppWindow::allSampleNamesAreLegal() const
{
    return std::all_of (slots.begin(), slots.end(), [] (const SampleComponent& slot)
    {
        const auto fileName = slot.sampleNameLabel.getText() + ".wav";
        return juce::File::createLegalFileName (fileName) == fileName;
    });
}

bool TolvaAppWindow::anySlotLoaded() const
{
    return std::any_of (slots.begin(), slots.end(), [] (const SampleComponent& slot)
    {
        return slot.readerSource != nullptr;
    });
}

juce::File TolvaAppWindow::bankFolderIn (const juce::File& location) const
{
    return juce::File (location.getFullPathName() + "/Bank " + bankNumberLabel.getText());
}

juce::File TolvaAppWindow::channelFolderIn (const juce::File& location, int channel) const
{
    return juce::File (bankFolderIn (location).getFullPathName() + "/" + juce::String (channel) + "/");
}

//==============================================================================
bool writeSampleFile (const SampleComponent& slot, const juce::File& target)
{
    jassert (slot.readerSource != nullptr && slot.exportReader != nullptr);

    return writeModuleSample (*slot.exportReader, slot.fileSampleRate, slot.transportSource.getGain(),
                              slot.sampleMetadata, target);
}

bool writeBankInfo (const juce::File& infoFile, const juce::String& bankName)
{
    return infoFile.replaceWithText (bankName);
}

} // namespace Vesk
