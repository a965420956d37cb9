#pragma once

#include "gui/look/TolvaLookAndFeel.h"
#include "gui/preview/SlotPreview.h"
#include "gui/widgets/FieldLabel.h"

namespace Vesk
{

/** One sample slot of the bank: one channel of the module. It shows the
    slot's preview (SlotPreview: its waveform, where it plays), its name, and
    what the model says of its loading; it hands its gestures on.

    Message thread.
*/
class SampleComponent : public juce::Component,
                        public juce::Timer,
                        public juce::FileDragAndDropTarget
{
public:
    /** Shows the preview of the engine's slot; the preview must outlive it. */
    explicit SampleComponent (SlotPreview& preview);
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

    /** Shows that a file is loading into the slot, with how far it has come
        (0 to 1) as the function tells; null once it is no longer loading. */
    void showLoading (std::function<double()> progress);

    /** Shows why a file was refused, or why the sample is missing, in the
        waveform's place, so that the whole reason can be read without
        hovering; an empty text takes it away. */
    void showRefusal (const juce::String& reason);

    /** The refusal the slot shows, or an empty text. */
    const juce::String& getRefusal() const noexcept     { return refusal; }

    /** Whether the slot shows a load under way. */
    bool isLoading() const noexcept             { return loadProgress != nullptr; }

    /** How far the load shown has come, 0 to 1. */
    double getLoadProgress() const              { return isLoading() ? loadProgress() : 0.0; }

    /** Shows a name; a default one, never given by a sample or the user, is
        drawn lighter. The label's listeners are not told. */
    void showName (const juce::String& name, bool isDefaultName);

    /** Marks the slot as edited or not; unitGain is the unedited sample's
        gain, to which the waveform is drawn. Edited, the slot draws the sound
        that the export writes as each render of the preview lands, and the
        last one meanwhile; unedited, it draws the sample as it is. */
    void showEdits (bool isEdited, float unitGain);

    bool isShowingEdits() const noexcept        { return edited; }

    /** Outlines the slot as the place where a dragged item would land. */
    void showAsDropTarget (bool isTarget);

    /** Opens the file dialog asynchronously; it accepts several files, which
        go to onFilesChosen. */
    void openClicked();

    /** Where the play line is drawn for the current position. */
    float playLineX() const;

    static constexpr int waveformX = 7, waveformY = 27, waveformWidth = 242, waveformHeight = 60;

    /** Called when the play button is pressed. */
    std::function<void()> onPlayPressed;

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

    /** The sound that the slot shows. */
    SlotPreview& getPreview() noexcept                       { return preview; }
    const SlotPreview& getPreview() const noexcept           { return preview; }

    /** The outline's colour: darker while the slot is where a dragged item would land. */
    juce::Colour getBorderColour() const noexcept            { return borderColour; }

private:
    SlotPreview& preview;
    juce::Colour borderColour;

    TransportLookAndFeel transportLookAndFeel;
    FolderLookAndFeel folderLookAndFeel;
    TextFieldLookAndFeel textFieldLookAndFeel;

    juce::TextButton playButton;
    juce::TextButton openButton;
    FieldLabel sampleNameLabel;
    juce::Label nameCaptionLabel;
    juce::Label channelLabel;

    std::unique_ptr<juce::FileChooser> chooser;

    std::function<double()> loadProgress;
    juce::String refusal;

    bool edited = false;
    float exportedUnitGain = 1.0f;

    bool changedSinceRepaint = false;
    int numRepaintsAsked = 0;
    int channel = 0;

    /** The preview changed: what it plays, its waveform or its sound. */
    void previewChanged();
    void markChanged();
    bool isAnimating() const;
    void paintLoadProgress (juce::Graphics& g) const;
    void paintRefusal (juce::Graphics& g) const;
    void paintExportedShape (juce::Graphics& g, const ConversionPlan& plan) const;
    void paintRenderedShape (juce::Graphics& g, const std::vector<juce::Range<float>>& shape) const;
    void paintEditedMark (juce::Graphics& g) const;

    /** A group read as "Slot 3, Snare, 0.4 s" or "Slot 3, empty"; pressing it loads. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleComponent)
};

} // namespace Vesk
