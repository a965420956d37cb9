#pragma once

#include "bank/convert/SampleEdits.h"

#include <vector>

namespace Vesk
{

/** The edit view's figures, worked out without a window so that they can be
    checked on their own. Any thread. */

//==============================================================================
/** What the edit view reads out of a slot's edits: where the cut starts and
    ends and how long the written sound is, in seconds and in frames at the
    module's 44100 Hz, and the size of the file that the export writes. */
struct EditReadout
{
    double startSeconds = 0.0, endSeconds = 0.0, lengthSeconds = 0.0;
    juce::int64 startFrames = 0, endFrames = 0, lengthFrames = 0;
    juce::int64 fileBytes = 0;
};

/** The bytes of a module sample file of this many frames that carries this
    metadata, as JUCE's WAV writer makes it for the export: its header and
    metadata chunks, then two bytes a frame. */
juce::int64 moduleFileBytes (const juce::StringPairArray& metadata, juce::int64 numFrames);

/** The readout of a sample with these edits; headerBytes is
    moduleFileBytes (sample.metadata, 0), which stays the same for a sample. */
EditReadout readoutOf (const LoadedSample&, const SampleEdits&, juce::int64 headerBytes);

/** "1.234 s" */
juce::String formatSeconds (double seconds);

//==============================================================================
/** How far either way a snap looks for a zero crossing: 10 ms at 96 kHz. */
constexpr int snapRadiusFrames = 960;

/** The frame within radius of frame, nearest to it, that starts after a zero
    crossing of the mono signal that the options export, counted as
    findSilenceTrim counts them; frame itself when there is none or it lies
    at the sample's first frame or its end, which need none. */
juce::int64 nearestZeroCrossing (const LoadedSample&, juce::int64 frame, const ConversionOptions&,
                                 int radius = snapRadiusFrames);

//==============================================================================
/** Which source frames a waveform shows across its width: the frame at its
    left edge and how many frames each pixel spans. */
struct WaveformWindow
{
    double firstFrame = 0.0;
    double framesPerPixel = 1.0;

    /** The closest that zooming goes: a frame spans this many pixels. */
    static constexpr double closestPixelsPerFrame = 16.0;

    double frameAt (double x) const noexcept            { return firstFrame + x * framesPerPixel; }
    double xOf (double frame) const noexcept            { return (frame - firstFrame) / framesPerPixel; }

    /** The whole sample across the width. */
    static WaveformWindow whole (juce::int64 numFrames, int width);

    /** Zoomed by factor (above 1 closer), the frame under x staying there;
        never wider than the whole sample nor closer than closestPixelsPerFrame. */
    WaveformWindow zoomed (double factor, double x, juce::int64 numFrames, int width) const;

    /** Moved so that it starts at firstFrame, kept within the sample. */
    WaveformWindow scrolledTo (double newFirstFrame, juce::int64 numFrames, int width) const;
};

//==============================================================================
/** The extremes of a sample's mono signal per bin of frames, scanned once, for
    drawing its waveform at any zoom: 8 bytes for every binFrames frames. */
class WaveformPeaks
{
public:
    static constexpr int binFrames = 256;

    /** Scans the mono signal that the choice exports; none when the sample cannot be read. */
    static std::optional<WaveformPeaks> scan (const LoadedSample&, ConversionOptions::MonoSource);

    /** The lowest and highest value of each pixel column of the window: read
        frame by frame from the sample where a pixel spans fewer frames than a
        bin, from the bins otherwise. A column outside the sample is empty. */
    std::vector<juce::Range<float>> columns (const LoadedSample&, ConversionOptions::MonoSource,
                                             const WaveformWindow&, int width) const;

    juce::int64 numFrames() const noexcept      { return length; }

private:
    std::vector<juce::Range<float>> bins;
    juce::int64 length = 0;
};

//==============================================================================
/** What one column of a slot's waveform shows of the sound that the export
    writes: the source frames under it (first.. end) and the factor by which
    the export scales them beyond the unedited sample's own gain. */
struct ShapeColumn
{
    juce::int64 first = 0, end = 0;
    float scale = 1.0f;
};

/** Column column of numColumns across the written sound of the plan
    (numWritten frames), reversed as the plan says; unitGain is the gain of
    the unedited sample, so that an unedited plan scales by 1. */
ShapeColumn exportedShapeColumn (const ConversionPlan&, juce::int64 numWritten, float unitGain,
                                 int column, int numColumns);

} // namespace Vesk
