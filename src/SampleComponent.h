#pragma once

#include "TolvaLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Vesk
{

/** Level to which a loaded sample's largest magnitude is scaled, for the
    preview and for the export alike. */
constexpr double previewPeakTarget = 0.67;

/** The gain that brings a sample with these levels to previewPeakTarget.
    The peak is the largest magnitude, whichever its sign, so a sample whose
    negative swing is the larger is not pushed into clipping. Silence keeps
    unity gain. */
float normalisingGain (float lowestLeft, float highestLeft, float lowestRight, float highestRight);

/** Reads the whole file through the reader and returns its normalisingGain.
    Message thread; the reader must not be in use by any other thread. */
float measureNormalisingGain (juce::AudioFormatReader& reader);

/** The sample name the module shows for a file: its name up to the first
    ".", at most 8 characters; empty when the name starts with a "." or has none. */
juce::String deriveSampleName (const juce::String& fileName);

/** Sets up a label's freshly opened in-place editor: indents and the input
    limits. Texts that the program sets are not filtered, only what is typed. */
void restrictLabelEditor (juce::Label& label, int maxLength, const juce::String& allowedCharacters = {});

//==============================================================================
/** One sample slot of the bank: one channel of the module.

    Everything here runs on the message thread, except that the preview mixer
    pulls transportSource on the audio thread (the transport locks itself) and
    the thumbnail cache builds the waveform on its own thread.
*/
class SampleComponent : public juce::Component,
                        public juce::FileBrowserListener,
                        public juce::Timer,
                        public juce::ChangeListener,
                        public juce::FileDragAndDropTarget
{
public:
    enum TransportState
    {
        Stopped,
        Starting,
        Playing,
        Stopping
    };

    SampleComponent();
    ~SampleComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    /** Repaints the whole slot every 40 ms: this animates the play line and
        shows the thumbnail while it is still being built. */
    void timerCallback() override;

    /** Follows transportSource: its change messages arrive asynchronously. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}
    void selectionChanged() override {}

    /** Loads a file into the slot. A file that cannot be read changes nothing. */
    void openAndLoadFile (juce::File file);

    /** Opens the file dialog asynchronously; its result is loaded. */
    void openClicked();

    /** The single place where state changes. */
    void changeState (TransportState newState);

    /** Where the play line is drawn for the current position. */
    float playLineX() const;

    static constexpr int waveformX = 7, waveformY = 27, waveformWidth = 242, waveformHeight = 60;

    juce::Colour borderColour;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::StringPairArray sampleMetadata;

private:
    TransportLookAndFeel transportLookAndFeel;
    FolderLookAndFeel folderLookAndFeel;
    TextFieldLookAndFeel textFieldLookAndFeel;

public:
    juce::TextButton playButton;
    juce::TextButton openButton;
    TransportState state = Stopped;
    juce::Label sampleNameLabel;
    juce::Label nameCaptionLabel;
    juce::Label channelLabel;

private:
    std::unique_ptr<juce::FileChooser> chooser;
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 5 };

public:
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };
    juce::AudioTransportSource transportSource;
    double fileSampleRate = 1.0;

    /** A second reader of the loaded file, for the export alone: the preview's
        reader belongs to the audio thread. Opened with the preview's, it keeps
        reading what was loaded even after an export has written over the file
        or it was moved or deleted. Message thread only. */
    std::unique_ptr<juce::AudioFormatReader> exportReader;

private:
    /** Set by a load while the preview plays: the transport still pulls one
        fading block from the new source, which moves it past its first
        frames, so the new sample's first start rewinds it. */
    bool rewindOnNextStart = false;

    void startTransport();
    void playButtonClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleComponent)
};

} // namespace Vesk
