/*
 * Draws a sample with its cuts and lets the mouse change them. The cuts are kept as source frames,
 * and a window set in resized() converts between frames and pixels for both drawing and hit tests.
 * A press near a cut stores its index in dragging, moves change the cut at that index, and the
 * release reports the result; a release with no cut held may instead choose a slice. Listeners
 * hear of edits made by the mouse, not of cuts set by setCuts().
 */
#include "gui/edit/SliceWaveform.h"

#include "bank/format/ModuleFormat.h"
#include "bank/slice/Slices.h"
#include "gui/look/TolvaColours.h"
#include "gui/look/TolvaLookAndFeel.h"

namespace Vesk
{

namespace
{
    constexpr float grabDistance = 6.0f;
    constexpr int numberStripHeight = 18;
}

SliceWaveform::SliceWaveform (std::shared_ptr<const LoadedSample> sampleToShow, ConversionOptions::MonoSource monoSource)
    : sample (std::move (sampleToShow)), mono (monoSource), peaks (WaveformPeaks::scan (*sample, mono))
{
    setComponentID ("sliceWaveform");
}

void SliceWaveform::setCuts (std::vector<juce::int64> newCuts, int slot)
{
    cuts = std::move (newCuts);
    firstSlot = slot;
    // The index held by a drag refers to the old list and may lie past the end of the new one.
    dragging.reset();
    repaint();
}

void SliceWaveform::resized()
{
    window = WaveformWindow::whole (sample->lengthInFrames, getWidth());
}

float SliceWaveform::xOf (juce::int64 frame) const
{
    return (float) window.xOf ((double) frame);
}

juce::int64 SliceWaveform::frameAt (float x) const
{
    // Rounds to the nearest frame and limits it to the sample, so a drag beyond either edge gives
    // the first or last frame.
    return juce::jlimit ((juce::int64) 0, sample->lengthInFrames - 1, (juce::int64) std::llround (window.frameAt (x)));
}

// Finds the nearest cut at most 6 pixels away. On a tie the later cut wins: with cuts drawn at 100
// and 108, x = 104 is 4 from both and gives the second.
std::optional<size_t> SliceWaveform::cutNear (float x) const
{
    std::optional<size_t> nearest;
    auto nearestDistance = grabDistance;

    for (size_t i = 0; i < cuts.size(); ++i)
    {
        const auto distance = std::abs (x - xOf (cuts[i]));

        if (distance <= nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

void SliceWaveform::mouseDown (const juce::MouseEvent& e)
{
    dragging = e.mods.isLeftButtonDown() ? cutNear (e.position.x) : std::nullopt;
}

void SliceWaveform::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Only the picture follows the mouse here; onCutsEdited waits for the release.
    cuts = withCutMoved (std::move (cuts), *dragging, frameAt (e.position.x), sample->lengthInFrames);
    repaint();
}

void SliceWaveform::mouseUp (const juce::MouseEvent& e)
{
    // Clears the drag in any case. A press on a cut that never moved ends here too, so it neither
    // reports an edit nor plays a slice.
    if (std::exchange (dragging, std::nullopt))
    {
        if (e.mouseWasDraggedSinceMouseDown() && onCutsEdited != nullptr)
            onCutsEdited (cuts);

        return;
    }

    // The first click of a double-click plays as a single one would.
    if (e.mods.isPopupMenu() || e.mouseWasDraggedSinceMouseDown() || e.getNumberOfClicks() > 1)
        return;

    // A negative index means that no slice lies under the mouse, so nothing is played.
    if (const auto slice = sliceAt (cuts, frameAt (e.position.x)); slice >= 0 && onSliceClicked != nullptr)
        onSliceClicked (slice);
}

// JUCE calls this after the second click's mouseUp(), so no drag still holds an index when a cut
// is erased. Removing a cut joins its slice to the one before.
void SliceWaveform::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (const auto near = cutNear (e.position.x))
        cuts.erase (cuts.begin() + (std::ptrdiff_t) *near);
    else
        cuts = withCutAdded (std::move (cuts), frameAt (e.position.x), sample->lengthInFrames);

    repaint();

    if (onCutsEdited != nullptr)
        onCutsEdited (cuts);
}

void SliceWaveform::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto waveTop = (float) numberStripHeight;
    const auto middle = (waveTop + bounds.getBottom()) / 2.0f;
    const auto halfHeight = (bounds.getBottom() - waveTop) / 2.0f;
    // Counts the first slot itself: with 8 channels and firstSlot 6, three slices fit and are
    // numbered 6, 7 and 8.
    const auto slotsLeft = ModuleFormat::numChannels - firstSlot + 1;

    g.fillAll (juce::Colours::white);
    g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (12.0f));

    // Every other slice shaded, so that neighbours read apart; each numbered with its slot.
    for (size_t i = 0; i < cuts.size(); ++i)
    {
        const auto left = xOf (cuts[i]);
        const auto right = i + 1 < cuts.size() ? xOf (cuts[i + 1]) : xOf (sample->lengthInFrames);
        const auto fits = (int) i < slotsLeft;

        if (i % 2 == 0)
        {
            g.setColour (TolvaColours::background);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, waveTop, right, bounds.getBottom()));
        }

        if (fits && right - left > 12.0f)
        {
            g.setColour (TolvaColours::dark_text);
            g.drawText (juce::String (firstSlot + (int) i), juce::Rectangle<float>::leftTopRightBottom (left, 0.0f, right, waveTop),
                        juce::Justification::centred, false);
        }
    }

    if (peaks)
    {
        const auto columns = peaks->columns (*sample, mono, window, getWidth());
        // The first slice without a slot starts at cuts[slotsLeft], and the waveform is grey from
        // there on. It is also grey before the first cut, and throughout when there are no cuts.
        const auto lastSlotEnd = cuts.size() > (size_t) slotsLeft ? xOf (cuts[(size_t) slotsLeft]) : bounds.getRight();
        const auto firstCut = cuts.empty() ? bounds.getRight() : xOf (cuts.front());

        for (int x = 0; x < (int) columns.size(); ++x)
        {
            const auto& column = columns[(size_t) x];
            const auto sliced = (float) x >= firstCut && (float) x < lastSlotEnd;
            g.setColour (sliced ? TolvaColours::blue : TolvaColours::border);
            // y grows downwards, so a column starts at its highest value. The minimum of 1 pixel
            // keeps silence visible as a line.
            g.fillRect ((float) x, middle - column.getEnd() * halfHeight, 1.0f, juce::jmax (1.0f, column.getLength() * halfHeight));
        }
    }

    g.setColour (TolvaColours::black);

    for (const auto cut : cuts)
        g.fillRect (juce::Rectangle<float> (xOf (cut) - 1.0f, 0.0f, 2.0f, bounds.getHeight()));

    g.setColour (TolvaColours::border);
    g.drawRect (bounds, 1.0f);

    // Called last, when the cuts are on the canvas, as the listener may time how long they took to
    // appear.
    if (onPainted != nullptr)
        onPainted();
}

} // namespace Vesk
