#pragma once

#include "gui/edit/EditMaths.h"
#include "gui/model/EditorModel.h"

namespace Vesk
{

/** The edit view's waveform: the channel that the export uses, the cut
    between the start and end markers, and the fades as ramps from the
    markers where the written sound begins and ends. Dragging a marker, or a
    fade's handle at the top, edits the slot through the model as one step
    when released; the mouse wheel zooms around the mouse, and with shift (or
    sideways) scrolls. Message thread. */
class EditWaveform : public juce::Component
{
public:
    /** What a drag moves. */
    enum class Handle
    {
        none,
        start,
        end,
        fadeIn,
        fadeOut
    };

    EditWaveform (EditorModel& model, int slotIndex);

    /** Reads the waveform again: the sample or the conversion's mono source changed. */
    void rescan();

    /** Whether dragged markers land on zero crossings. */
    void setSnapping (bool shouldSnap)                  { snapping = shouldSnap; }

    /** Zooms by factor (above 1 closer) around the middle. */
    void zoom (double factor);

    /** Shows the waveform from this source frame on. */
    void scrollTo (double firstFrame);

    const WaveformWindow& getWindow() const noexcept    { return window; }

    /** Where a handle is drawn, across the component: a marker's line, or the
        top of a fade's ramp. */
    float xOf (Handle handle) const;

    /** The handle that a press at the point would drag. */
    Handle handleAt (juce::Point<float> position) const;

    bool isDragging() const noexcept                    { return dragging != Handle::none; }

    /** Called when the zoom or the scrolling changed. */
    std::function<void()> onWindowChanged;

    /** Called after each paint. */
    std::function<void()> onPainted;

    /** Called with the edits where a drag ended, for them to make their step. */
    std::function<void (const SampleEdits&)> onDragEnded;

    /** The height of the strip at the top where the fades' handles are. */
    static constexpr int handleSize = 12;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    EditorModel& model;
    const int index;

    /** Kept until the view closes, which a slot that changes its sample makes it do soon after. */
    const std::shared_ptr<const LoadedSample> shown;
    std::optional<WaveformPeaks> peaks;
    WaveformWindow window;
    Handle dragging = Handle::none;
    bool snapping = true;

    const LoadedSample& sample() const                  { return *shown; }
    const SampleEdits& edits() const                    { return model.slot (index).edits; }
    double fadeFrames (double milliseconds) const;

    /** The slot's edits with the handle dragged to x. */
    SampleEdits draggedTo (Handle handle, float x) const;
    void setWindow (const WaveformWindow& newWindow);

    JUCE_DECLARE_NON_COPYABLE (EditWaveform)
};

} // namespace Vesk
