#pragma once

#include "gui/edit/EditMaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The whole of a sample's waveform with the cuts that slicing would make:
    each slice shaded in turn and numbered with the slot it would fill, the
    slices past the last slot greyed. A cut can be dragged, removed with a
    double-click on it and added with a double-click between cuts; a click
    on a slice asks for it to be played. Message thread. */
class SliceWaveform : public juce::Component
{
public:
    SliceWaveform (std::shared_ptr<const LoadedSample> sample, ConversionOptions::MonoSource mono);

    /** Shows these cuts, the first slice filling slot firstSlot (1 to 8). */
    void setCuts (std::vector<juce::int64> cuts, int firstSlot);

    const std::vector<juce::int64>& getCuts() const noexcept    { return cuts; }

    /** Where a frame is drawn across the component. */
    float xOf (juce::int64 frame) const;

    /** The source frame under x. */
    juce::int64 frameAt (float x) const;

    /** Called with the cuts once a drag, an addition or a removal has changed them. */
    std::function<void (const std::vector<juce::int64>&)> onCutsEdited;

    /** Called with the slice (from 0) that a click chose. */
    std::function<void (int slice)> onSliceClicked;

    /** Called after each paint. */
    std::function<void()> onPainted;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    const std::shared_ptr<const LoadedSample> sample;
    const ConversionOptions::MonoSource mono;
    std::optional<WaveformPeaks> peaks;
    WaveformWindow window;
    std::vector<juce::int64> cuts;
    int firstSlot = 1;
    std::optional<size_t> dragging;

    /** The cut drawn within reach of x, if any. */
    std::optional<size_t> cutNear (float x) const;

    JUCE_DECLARE_NON_COPYABLE (SliceWaveform)
};

} // namespace Vesk
