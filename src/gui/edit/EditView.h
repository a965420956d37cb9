#pragma once

#include "gui/edit/EditWaveform.h"
#include "gui/edit/SliceView.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "gui/preview/EditPreview.h"

namespace Vesk
{

/** The edit view of one slot: its waveform with zoom and scrolling, gain,
    reverse, "Trim silence" with its threshold, snapping, "Reset", play,
    stop and loop of the edited sound, and the readouts of the cut and of
    the file that the export writes. It shows the model and hands it the
    user's edits; the figures come from EditMaths. Message thread. */
class EditView : public juce::Component,
                 private EditorModel::Listener,
                 private juce::ScrollBar::Listener
{
public:
    EditView (EditorModel& model, int slotIndex, EditPreview& preview);
    ~EditView() override;

    int getSlotIndex() const noexcept       { return index; }

    /** Called, once, when the slot no longer holds the sample shown. */
    std::function<void()> onSampleGone;

    /** Called with keys the view does not use, for the bank editor's shortcuts. */
    std::function<bool (const juce::KeyPress&)> onOtherKey;

    /** Called when "Slice into slots..." is pressed. */
    std::function<void()> onSliceRequested;

    /** Shows the slot's edits in the controls and readouts, and has the preview write their sound. */
    void showEdits();

    /** Cuts the silence around the sound at the threshold set, as one step;
        a sample that never reaches it is left as it is. */
    void trimSilence();

    void play();
    void stop();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int defaultWidth = 900, defaultHeight = 440;
    static constexpr int minimumWidth = 640, minimumHeight = 360;

private:
    EditorModel& model;
    const int index;
    EditPreview& preview;
    const std::shared_ptr<const LoadedSample> sample;
    const juce::int64 headerBytes;

    TolvaLookAndFeel lookAndFeel;
    EditWaveform waveform;
    juce::ScrollBar scrollBar { false };
    juce::TextButton playButton { "Play" }, stopButton { "Stop" }, zoomInButton { "Zoom in" }, zoomOutButton { "Zoom out" };
    juce::TextButton resetButton { "Reset" }, trimButton { "Trim silence" }, sliceButton { "Slice into slots..." };
    juce::ToggleButton loopToggle { "Loop" }, reverseToggle { "Reverse" }, snapToggle { "Snap to zero crossings" };
    juce::Slider gainSlider, thresholdSlider;
    juce::Label gainCaption { {}, "Gain" }, thresholdCaption { {}, "Below peak" }, gainNote;
    juce::Label startReadout, endReadout, lengthReadout, fileReadout;
    bool gainBeingDragged = false;

    /** When the edits shown last changed, until the waveform has drawn them
        and until their sound has taken over (for the benchmark log). */
    std::optional<double> editsChangedMs, renderRequestedMs;

    void slotChanged (int slotIndex) override;
    void slotEditsChanged (int slotIndex) override;
    void conversionChanged() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    void showWindow();

    /** The preview has taken over the last edits' sound. */
    void rendered (bool written, bool gainLimited);
    void setGain (double gainDb, bool asStep);

    /** Makes the edits one step of the history. */
    void setEdits (const SampleEdits& edits);

    JUCE_DECLARE_NON_COPYABLE (EditView)
};

//==============================================================================
/** The window of an edit view: "Edit sample <n>", resizable, larger than a
    slot; while its sample is being sliced, "Slice sample <n>" with the
    slicing view in its place. It is put on the desktop by its owner. */
class EditWindow : public juce::DocumentWindow
{
public:
    EditWindow (EditorModel& model, int slotIndex, EditPreview& preview);
    ~EditWindow() override;

    EditView& getView() noexcept        { return view; }

    /** The slicing view while it shows, else null. */
    SliceView* getSliceView() noexcept  { return slicing.get(); }

    /** Shows the slicing view in place of the edit view. */
    void startSlicing();

    /** Called when the user closes the window; its owner deletes it. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    EditorModel& model;
    EditPreview& preview;
    EditView view;
    std::unique_ptr<SliceView> slicing;

    void showContent (juce::Component& content, const juce::String& titleWord);
    void endSlicing();

    JUCE_DECLARE_NON_COPYABLE (EditWindow)
};

} // namespace Vesk
