/*
 * Draws a sample with its cut and fades, and turns the mouse's drags into edits of the slot. A
 * press picks a handle through handleAt, draggedTo works out the edits for the handle and the
 * mouse's position, and these go to the model during the drag and to onDragEnded at its end. The
 * markers are not stored here but worked out from the model's edits, in source frames that the
 * window turns into pixels. Zooming, scrolling and resizing all pass through setWindow, which
 * repaints and reports the change.
 */
#include "gui/edit/EditWaveform.h"

#include "gui/look/TolvaColours.h"

namespace Vesk
{

namespace
{
    constexpr float grabDistance = 6.0f;
    // The factor is 4 to the power of the wheel's delta: 0.5 doubles the scale, -0.5 halves it.
    constexpr double wheelZoomPerUnit = 4.0;
    constexpr double millisecondsPerSecond = 1000.0;
}

EditWaveform::EditWaveform (EditorModel& modelToEdit, int slotIndex)
    : model (modelToEdit), index (slotIndex), shown (model.slot (slotIndex).sample)
{
    setComponentID ("waveform");
    rescan();
}

void EditWaveform::rescan()
{
    // Left empty when the sample cannot be read; paint then draws the markers and fades without a
    // wave.
    peaks = WaveformPeaks::scan (sample(), model.conversion().mono);
    repaint();
}

void EditWaveform::resized()
{
    // A new size gives up the zoom and the scrolling. The first one gives the window its first
    // real range.
    setWindow (WaveformWindow::whole (sample().lengthInFrames, getWidth()));
}

void EditWaveform::setWindow (const WaveformWindow& newWindow)
{
    window = newWindow;
    repaint();

    // Called after the window is stored, since the edit view reads it back through getWindow.
    if (onWindowChanged != nullptr)
        onWindowChanged();
}

void EditWaveform::zoom (double factor)
{
    setWindow (window.zoomed (factor, getWidth() / 2.0, sample().lengthInFrames, getWidth()));
}

void EditWaveform::scrollTo (double firstFrame)
{
    setWindow (window.scrolledTo (firstFrame, sample().lengthInFrames, getWidth()));
}

double EditWaveform::fadeFrames (double milliseconds) const
{
    const auto region = cutRegionOf (edits(), sample().lengthInFrames);
    // A fade is drawn no longer than the cut: 100 ms at 48000 Hz are 4800 frames, but 3000 in a
    // cut of 3000.
    return juce::jmin ((double) region.length(), milliseconds * sample().sourceRate / millisecondsPerSecond);
}

float EditWaveform::xOf (Handle handle) const
{
    const auto region = cutRegionOf (edits(), sample().lengthInFrames);

    // The written sound begins at the end marker when it is reversed: its fade-in hangs from there.
    const auto reversed = edits().reverse;
    // With a cut from 1000 to 5000 and fades of 500 frames, the fade-in's handle is at 1500 and
    // the fade-out's at 4500; reversed, they are at 4500 and 1500.
    const auto head = (double) (reversed ? region.end : region.start);
    const auto tail = (double) (reversed ? region.start : region.end);
    const auto inwards = reversed ? -1.0 : 1.0;

    switch (handle)
    {
        case Handle::start:     return (float) window.xOf ((double) region.start);
        case Handle::end:       return (float) window.xOf ((double) region.end);
        case Handle::fadeIn:    return (float) window.xOf (head + inwards * fadeFrames (edits().fadeInMs));
        case Handle::fadeOut:   return (float) window.xOf (tail - inwards * fadeFrames (edits().fadeOutMs));
        case Handle::none:      break;
    }

    return 0.0f;
}

EditWaveform::Handle EditWaveform::handleAt (juce::Point<float> position) const
{
    const auto nearest = [&] (std::initializer_list<Handle> handles)
    {
        auto best = Handle::none;
        auto bestDistance = grabDistance;

        for (const auto handle : handles)
        {
            const auto distance = std::abs (position.x - xOf (handle));

            // With equal distances the later handle in the list wins, so the end marker is taken
            // when both markers stand on the same pixel.
            if (distance <= bestDistance)
            {
                best = handle;
                bestDistance = distance;
            }
        }

        return best;
    };

    // A fade of no length has its handle right on a marker, so the fades come first in the top
    // strip. A press there that misses them can still take a marker.
    if (position.y < (float) handleSize)
        if (const auto fade = nearest ({ Handle::fadeIn, Handle::fadeOut }); fade != Handle::none)
            return fade;

    return nearest ({ Handle::start, Handle::end });
}

SampleEdits EditWaveform::draggedTo (Handle handle, float x) const
{
    const auto length = sample().lengthInFrames;
    const auto region = cutRegionOf (edits(), length);
    // The mouse may leave the component during a drag, so the frame is kept within the sample.
    const auto frame = juce::jlimit ((juce::int64) 0, length, (juce::int64) std::llround (window.frameAt (x)));
    const auto snapped = [&] (juce::int64 f) { return snapping ? nearestZeroCrossing (sample(), f, model.conversion()) : f; };

    auto result = edits();

    // The ends that the whole sample has are kept as no edit, so that undoing every move gives an unedited slot.
    switch (handle)
    {
        case Handle::start:
        {
            // At least one frame stays in the cut. Snapping comes after that limit and can cross
            // it: with an end at 500, a drag to 700 gives 499, and if that snaps to 510 the old
            // start is kept.
            const auto start = snapped (juce::jmin (frame, region.end - 1));
            result.startFrame = start < region.end ? start : region.start;
            break;
        }

        case Handle::end:
        {
            const auto end = snapped (juce::jmax (frame, region.start + 1));
            result.endFrame = end <= region.start ? region.end : end;

            // Also catches a refused snap that fell back to an end at the sample's length.
            if (result.endFrame == length)
                result.endFrame.reset();

            break;
        }

        case Handle::fadeIn:
        case Handle::fadeOut:
        {
            // Fade-in counts from the start marker and fade-out from the end marker; reverse swaps
            // the two.
            const auto fromStart = (handle == Handle::fadeIn) != edits().reverse;
            const auto frames = fromStart ? frame - region.start : region.end - frame;
            // The inverse of fadeFrames, limited to the cut: 2205 frames at 44100 Hz are 50 ms.
            const auto ms = (double) juce::jlimit ((juce::int64) 0, region.length(), frames) * millisecondsPerSecond / sample().sourceRate;
            (handle == Handle::fadeIn ? result.fadeInMs : result.fadeOutMs) = ms;
            break;
        }

        case Handle::none:
            break;
    }

    return result;
}

void EditWaveform::mouseDown (const juce::MouseEvent& e)
{
    // A press that hits no handle, or one with another button, leaves none, and the drag and
    // release that follow are ignored.
    dragging = e.mods.isLeftButtonDown() ? handleAt (e.position) : Handle::none;
}

void EditWaveform::mouseDrag (const juce::MouseEvent& e)
{
    if (isDragging())
        model.showSlotEdits (index, draggedTo (dragging, e.position.x));
}

void EditWaveform::mouseUp (const juce::MouseEvent& e)
{
    if (! isDragging())
        return;

    // Cleared before onDragEnded, because the edit view renders no sound while isDragging is true.
    const auto handle = std::exchange (dragging, Handle::none);
    const auto edits = draggedTo (handle, e.position.x);

    if (onDragEnded != nullptr)
        onDragEnded (edits);
}

void EditWaveform::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto sideways = e.mods.isShiftDown() ? wheel.deltaY : wheel.deltaX;

    // The step is a share of what is in view: a delta of 0.25 moves a quarter of the width towards
    // the sample's start.
    if (sideways != 0.0f)
        scrollTo (window.firstFrame - (double) sideways * getWidth() * window.framesPerPixel);
    else if (wheel.deltaY != 0.0f)
        setWindow (window.zoomed (std::pow (wheelZoomPerUnit, wheel.deltaY), e.position.x, sample().lengthInFrames, getWidth()));
}

void EditWaveform::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto waveTop = (float) handleSize;
    // The wave is centred below the handles' strip, so full scale reaches from the strip's lower
    // edge to the bottom.
    const auto middle = (waveTop + bounds.getBottom()) / 2.0f;
    const auto halfHeight = (bounds.getBottom() - waveTop) / 2.0f;

    g.fillAll (juce::Colours::white);

    const auto startX = xOf (Handle::start), endX = xOf (Handle::end);
    g.setColour (TolvaColours::background);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (startX, waveTop, endX, bounds.getBottom()));

    if (peaks)
    {
        const auto columns = peaks->columns (sample(), model.conversion().mono, window, getWidth());

        for (int x = 0; x < (int) columns.size(); ++x)
        {
            const auto& column = columns[(size_t) x];
            const auto inCut = (float) x >= startX && (float) x < endX;
            g.setColour (inCut ? TolvaColours::blue : TolvaColours::border);
            // Drawn down from the column's highest value: with a half height of 125, -0.2 to 0.6
            // starts 75 above the middle and is 100 high. Silence still gets a line of one pixel.
            g.fillRect ((float) x, middle - column.getEnd() * halfHeight, 1.0f,
                        juce::jmax (1.0f, column.getLength() * halfHeight));
        }
    }

    // Each ramp rises from silence at its marker's foot to full level at its handle.
    const auto reversed = edits().reverse;
    // The same swap as in xOf, so that each ramp starts at the marker its handle is measured from.
    const auto headX = reversed ? endX : startX, tailX = reversed ? startX : endX;
    g.setColour (TolvaColours::dark_text);

    for (const auto& [markerX, handle] : { std::make_pair (headX, Handle::fadeIn), std::make_pair (tailX, Handle::fadeOut) })
    {
        const auto handleX = xOf (handle);
        g.drawLine (markerX, bounds.getBottom(), handleX, waveTop, 1.5f);
        g.fillRect (juce::Rectangle<float> ((float) handleSize, (float) handleSize).withCentre ({ handleX, waveTop / 2.0f }));
    }

    g.setColour (TolvaColours::black);

    for (const auto x : { startX, endX })
        g.fillRect (juce::Rectangle<float> (x - 1.0f, waveTop, 2.0f, bounds.getHeight() - waveTop));

    g.setColour (TolvaColours::border);
    g.drawRect (bounds, 1.0f);

    if (onPainted != nullptr)
        onPainted();
}

} // namespace Vesk
