#pragma once

#include "bank/convert/SampleEdits.h"
#include "bank/decode/LoadedSample.h"
#include "bank/sample/SampleName.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "gui/preview/EditPreview.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Vesk
{

/** Sets up a label's freshly opened in-place editor: indents and the input
    limits. Texts that the program sets are not filtered, only what is typed. */
void restrictLabelEditor (juce::Label& label, int maxLength, const juce::String& allowedCharacters = {});

/** Shows a text in a label without telling its listeners. Setting a label's
    text closes its editor, so an unchanged text is left alone: the user may
    be typing into it. */
void showText (juce::Label& label, const juce::String& text);

/** An editable field: JUCE's label, drawn again as the keyboard focus comes
    and goes (its look shows the focus), and opened for typing by Enter while
    it has the focus; Tab only focuses it. */
class FieldLabel : public juce::Label
{
public:
    using juce::Label::Label;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed (juce::TextEditor& closing) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& closing) override;

private:
    /** Whether the open editor was opened by Enter, so that closing it gives the keyboard back to the field. */
    bool openedByKeyboard = false;

    void editorAboutToBeHidden (juce::TextEditor*) override;
    /** Runs the label's own closing of the editor; the field takes the keyboard back if Enter opened it. */
    void closeKeepingKeyboard (const std::function<void()>& closeEditor);

    /** An editable text titled by setTitle (what the field is for), its value the text. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

//==============================================================================
/** One sample slot of the bank: one channel of the module.

    Everything here runs on the message thread, except that the preview mixer
    pulls transportSource on the audio thread (the transport locks itself) and
    the thumbnail cache builds the waveform on its own thread.
*/
class SampleComponent : public juce::Component,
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

    /** The outline turns blue while the slot has the keyboard focus. */
    void paint (juce::Graphics&) override;
    void resized() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    /** Every 40 ms while something in the slot moves (its sample plays, its
        waveform is being built, its file loads) or once after anything else
        in it changed: repaints it, then stops once nothing moves, so that an
        idle slot wakes nobody. */
    void timerCallback() override;

    /** How many times the slot has asked to be repainted. */
    int getNumRepaintsAsked() const noexcept    { return numRepaintsAsked; }

    /** Follows transportSource: its change messages arrive asynchronously. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows that a file is loading into the slot, with how far it has come
        (0 to 1) as the function tells; null once it is no longer loading.
        Meanwhile the slot keeps its sample and ignores play. */
    void showLoading (std::function<double()> progress);

    /** Shows why a file was refused, in the waveform's place, so that the
        whole reason can be read without hovering; an empty text takes it
        away. A load, a sample shown or the slot emptied take it away too. */
    void showRefusal (const juce::String& reason);

    /** The refusal the slot shows, or an empty text. */
    const juce::String& getRefusal() const noexcept     { return refusal; }

    /** Whether the slot shows a load under way. */
    bool isLoading() const noexcept             { return loadProgress != nullptr; }

    /** How far the load shown has come, 0 to 1. */
    double getLoadProgress() const              { return isLoading() ? loadProgress() : 0.0; }

    /** Makes a loaded sample the slot's: its preview, waveform and gain. The
        name is the editor's to show (see showName). */
    void showSample (std::shared_ptr<const LoadedSample> newSample);

    /** Empties the slot: no sample, no preview, no waveform. The name is left
        to the caller. */
    void clearSample();

    /** Shows a name; a default one, never given by a sample or the user, is
        drawn lighter. The label's listeners are not told. */
    void showName (const juce::String& name, bool isDefaultName);

    /** Marks the slot as edited or not; unitGain is the unedited sample's
        gain, to which the waveform is drawn. Edited, the slot draws the sound
        that the export writes as each render of previewEdits lands, and the
        last one meanwhile; unedited, it draws the sample as it is. */
    void showEdits (bool isEdited, float unitGain);

    bool isShowingEdits() const noexcept        { return edited; }

    /** Makes the slot's own preview play the sample as the export writes it
        with these edits and options, or the sample itself when the edits
        leave it as it is (exactly as a slot never edited plays). Edited, the
        sound is the export's conversion written in the background
        (EditRenderer); a play asked for meanwhile starts once it is written.

        A change while the preview plays is heard from the next play: the
        sound under way plays on to its end or its stop unchanged, so that
        nothing switches under it. */
    void previewEdits (const SampleEdits& edits, const ConversionOptions& options);

    /** Whether the preview plays a render of edits rather than the sample itself. */
    bool isPlayingRender() const noexcept       { return heard != nullptr; }

    /** Whether a render of edits asked for is still being written. */
    bool isRenderingEdits() const noexcept      { return renderer.isRendering(); }

    /** Outlines the slot as the place where a dragged item would land. */
    void showAsDropTarget (bool isTarget);

    /** Opens the file dialog asynchronously; it accepts several files, which
        go to onFilesChosen. */
    void openClicked();

    /** Starts the preview, or stops it while it plays, as the play button
        does; a slot that is empty or loading does nothing. */
    void togglePreview();

    /** Stops the preview if it plays. */
    void stopPreview();

    /** The single place where state changes. */
    void changeState (TransportState newState);

    /** Where the play line is drawn for the current position. */
    float playLineX() const;

    static constexpr int waveformX = 7, waveformY = 27, waveformWidth = 242, waveformHeight = 60;

    /** Called when the user opens the sample name for typing. */
    std::function<void()> onNameEditorShown;

    /** Called with what the open dialog chose or a drop brought: audio files
        in their order, or one bank folder. */
    std::function<void (const juce::Array<juce::File>&)> onFilesChosen;

    /** Called with the name that the user has typed and committed. */
    std::function<void (const juce::String&)> onNameChanged;

    /** Shows which of the module's channels (from 1) the slot is, and names
        the slot and its controls after it for accessibility. */
    void showChannel (int channelNumber);

    /** The slot's sample; null while the slot is empty. */
    const std::shared_ptr<const LoadedSample>& getSample() const noexcept     { return sample; }

    /** Where the preview stands; it moves only through changeState. */
    TransportState getTransportState() const noexcept                        { return state; }

    /** The preview's transport, which the preview mixer pulls on the audio
        thread; it locks itself. */
    juce::AudioTransportSource& getTransport() noexcept                      { return transportSource; }
    const juce::AudioTransportSource& getTransport() const noexcept          { return transportSource; }

    /** The sample's own source, which the transport reads unless the slot
        plays a render of its edits; null while the slot is empty. */
    juce::AudioFormatReaderSource* getPreviewSource() noexcept               { return readerSource.get(); }
    const juce::AudioFormatReaderSource* getPreviewSource() const noexcept   { return readerSource.get(); }

    /** The waveform drawn; the thumbnail cache builds it on its own thread. */
    const juce::AudioThumbnail& getThumbnail() const noexcept                { return thumbnail; }

    /** The outline's colour: darker while the slot is where a dragged item would land. */
    juce::Colour getBorderColour() const noexcept                            { return borderColour; }

private:
    juce::Colour borderColour;
    std::shared_ptr<const LoadedSample> sample;

    /** The preview's source, read by the audio thread through transportSource. */
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;

    /** The render of the edits that the transport reads instead of readerSource, if any. */
    std::unique_ptr<RenderedSound> heard;

    /** The sound that takes over at the next start (null: the sample itself),
        while switchWaiting: it came while the preview played. */
    std::unique_ptr<RenderedSound> waiting;
    bool switchWaiting = false;

    /** Whether the slot has edits that change its sound. */
    bool previewsEdits = false;

    /** A start that waits for the render of the edits. */
    bool startWhenRendered = false;

    TransportLookAndFeel transportLookAndFeel;
    FolderLookAndFeel folderLookAndFeel;
    TextFieldLookAndFeel textFieldLookAndFeel;

    juce::TextButton playButton;
    juce::TextButton openButton;
    TransportState state = Stopped;
    FieldLabel sampleNameLabel;
    juce::Label nameCaptionLabel;
    juce::Label channelLabel;

    std::unique_ptr<juce::FileChooser> chooser;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail;
    juce::AudioTransportSource transportSource;
    EditRenderer renderer;

private:
    /** Each sample shown gets its own thumbnail hash, so that the cache never
        gives one sample's waveform to another. */
    juce::int64 thumbnailHash = 0;

    std::function<double()> loadProgress;
    juce::String refusal;

    bool edited = false;
    std::optional<ConversionPlan> exportedPlan;
    float exportedUnitGain = 1.0f;

    bool changedSinceRepaint = false;
    bool waveformComplete = true;
    int numRepaintsAsked = 0;

    /** Set by a load while the preview plays: the transport still pulls one
        fading block from the new source, which moves it past its first
        frames, so the new sample's first start rewinds it. */
    bool rewindOnNextStart = false;

    void startTransport();
    void rendered (std::unique_ptr<RenderedSound> sound);
    void switchTo (std::unique_ptr<RenderedSound> sound);
    void hear (std::unique_ptr<RenderedSound> sound);
    void forgetRenders();
    void markChanged();
    bool isAnimating() const;
    void paintLoadProgress (juce::Graphics& g) const;
    void paintRefusal (juce::Graphics& g) const;
    void paintExportedShape (juce::Graphics& g) const;
    void paintEditedMark (juce::Graphics& g) const;

    int channel = 0;

    /** A group read as "Slot 3, Snare, 0.4 s" or "Slot 3, empty"; pressing it loads. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleComponent)
};

} // namespace Vesk
