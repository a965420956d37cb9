/*
 * Works out the numbers and shapes that a sample editor shows: file size, cut positions, zero
 * crossings, zoom and scroll, and the waveform's columns. Positions are counted in the sample's
 * own frames, apart from the readout's module frames and the written index used for fades. Samples
 * are read in mono blocks through forEachMonoBlock. WaveformPeaks::scan reads the sample once into
 * bins, which columns then uses for wide views, going back to the sample itself when a pixel
 * covers less than a bin.
 */
#include "gui/edit/EditMaths.h"

#include "bank/format/ModuleFormat.h"

namespace Vesk
{

namespace
{
    using MonoSource = ConversionOptions::MonoSource;

    bool startsAfterCrossing (float before, float frame)
    {
        // From -0.2 to 0.1 the product is negative, so the second frame follows a crossing.
        // Reaching or leaving an exact zero counts too, but a run of zeros does not, or every
        // frame of silence would qualify.
        return before * frame <= 0.0f && ! (before == 0.0f && frame == 0.0f);
    }
}

//==============================================================================
juce::int64 moduleFileBytes (const juce::StringPairArray& metadata, juce::int64 numFrames)
{
    // The header's size depends on the metadata, so an empty file is written to memory and
    // measured. The inner scope matters: the writer and its stream must be finished before the
    // block's size is read.
    juce::MemoryBlock header;

    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (header, false);
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), ModuleFormat::sampleRate,
                                                                                    juce::AudioChannelSet::mono(),
                                                                                    ModuleFormat::bitsPerSample, metadata, 0));

        // The writer owns the stream once it exists, and writes the header as it goes.
        if (writer != nullptr)
            stream.release();
    }

    return (juce::int64) header.getSize() + numFrames * ModuleFormat::bytesPerFrame;
}

EditReadout readoutOf (const LoadedSample& sample, const SampleEdits& edits, juce::int64 headerBytes)
{
    const auto region = cutRegionOf (edits, sample.lengthInFrames);
    // Multiplies a position in source frames into module frames: with a module rate twice the
    // source rate, frame 100 becomes 200.
    const auto toModuleFrames = ModuleFormat::sampleRate / sample.sourceRate;

    const auto written = sample.framesWritten (region.length(), ! edits.isIdentity());

    EditReadout readout;
    readout.startSeconds = (double) region.start / sample.sourceRate;
    readout.endSeconds = (double) region.end / sample.sourceRate;
    readout.lengthSeconds = (double) written / ModuleFormat::sampleRate;
    readout.startFrames = std::llround ((double) region.start * toModuleFrames);
    readout.endFrames = std::llround ((double) region.end * toModuleFrames);
    // The length comes from the count of frames written, not from the two rounded positions, so it
    // need not equal their difference.
    readout.lengthFrames = written;
    // The caller passes the header's size alone, which is what moduleFileBytes gives for 0 frames.
    readout.fileBytes = headerBytes + written * ModuleFormat::bytesPerFrame;
    return readout;
}

juce::String formatSeconds (double seconds)
{
    return juce::String (seconds, 3) + " s";
}

//==============================================================================
juce::int64 nearestZeroCrossing (const LoadedSample& sample, juce::int64 frame, const ConversionOptions& options, int radius)
{
    // Both ends of the sample are kept as they are, including the end position, which has no frame
    // behind it.
    if (frame <= 0 || frame >= sample.lengthInFrames)
        return frame;

    // One frame more before the window: whether its first frame follows a crossing depends on the one before it.
    const auto first = juce::jmax ((juce::int64) 0, frame - radius - 1);
    // The end is exclusive. For frame 100 and radius 10 the blocks cover 89 to 110, and 90 to 110
    // are candidates.
    const auto end = juce::jmin (sample.lengthInFrames, frame + radius + 1);
    auto best = frame;
    auto bestDistance = std::numeric_limits<juce::int64>::max();
    // Kept outside the callback so that a crossing between two blocks is seen.
    auto previous = 0.0f;

    const auto read = forEachMonoBlock (sample, first, end - first, options.mono,
                                        [&] (const float* frames, int n, juce::int64 firstIndex)
                                        {
                                            for (int i = 0; i < n; ++i)
                                            {
                                                const auto index = firstIndex + i;
                                                const auto distance = std::abs (index - frame);

                                                // The first frame read only supplies the value
                                                // before the next one. The strict comparison keeps
                                                // the earlier of two crossings equally far away.
                                                if (index > first && index > 0 && startsAfterCrossing (previous, frames[i])
                                                    && distance < bestDistance)
                                                {
                                                    best = index;
                                                    bestDistance = distance;
                                                }

                                                previous = frames[i];
                                            }
                                        });

    // A failed read gives the frame back unchanged, even if a crossing had turned up before the
    // failure.
    return read ? best : frame;
}

//==============================================================================
WaveformWindow WaveformWindow::whole (juce::int64 numFrames, int width)
{
    // 1000 frames in 500 pixels give 2 frames per pixel. An empty sample or a width of 0 counts as
    // 1, so the scale is neither zero nor infinite.
    return { 0.0, (double) juce::jmax ((juce::int64) 1, numFrames) / (double) juce::jmax (1, width) };
}

WaveformWindow WaveformWindow::zoomed (double factor, double x, juce::int64 numFrames, int width) const
{
    const auto widest = whole (numFrames, width).framesPerPixel;
    // A short sample may already be wider than the closest zoom when shown whole; the minimum
    // keeps the lower limit from passing the upper one.
    const auto closest = juce::jmin (widest, 1.0 / closestPixelsPerFrame);
    const auto anchor = frameAt (x);

    WaveformWindow result { 0.0, juce::jlimit (closest, widest, framesPerPixel / factor) };
    // Keeps the frame under x in place: with frame 400 at x = 100 and a new scale of 2, the window
    // starts at 400 - 100 * 2 = 200. Near the ends the scroll limits take precedence.
    return result.scrolledTo (anchor - x * result.framesPerPixel, numFrames, width);
}

WaveformWindow WaveformWindow::scrolledTo (double newFirstFrame, juce::int64 numFrames, int width) const
{
    // With 1000 frames, 300 pixels and 1 frame per pixel the last start is 700. A window wider
    // than the sample can only start at 0.
    const auto last = juce::jmax (0.0, (double) numFrames - framesPerPixel * width);
    return { juce::jlimit (0.0, last, newFirstFrame), framesPerPixel };
}

//==============================================================================
std::optional<WaveformPeaks> WaveformPeaks::scan (const LoadedSample& sample, MonoSource mono)
{
    WaveformPeaks peaks;
    peaks.length = sample.lengthInFrames;
    // Rounded up, so that leftover frames at the end get a bin of their own.
    peaks.bins.resize ((size_t) ((sample.lengthInFrames + binFrames - 1) / binFrames));

    // Blocks start at multiples of binFrames, so a bin never spans two of them.
    static_assert (4096 % binFrames == 0);

    if (! forEachMonoBlock (sample, 0, sample.lengthInFrames, mono,
                            [&peaks] (const float* frames, int n, juce::int64 firstIndex)
                            {
                                for (int i = 0; i < n; i += binFrames)
                                    peaks.bins[(size_t) ((firstIndex + i) / binFrames)]
                                        = juce::FloatVectorOperations::findMinAndMax (frames + i, juce::jmin (binFrames, n - i));
                            }))
        return std::nullopt;

    return peaks;
}

std::vector<juce::Range<float>> WaveformPeaks::columns (const LoadedSample& sample, MonoSource mono,
                                                        const WaveformWindow& window, int width) const
{
    std::vector<juce::Range<float>> result ((size_t) juce::jmax (0, width));

    const auto frameOfColumn = [&] (int x)
    {
        // Columns beyond the sample collapse onto its end, which leaves them an empty range below.
        return juce::jlimit ((juce::int64) 0, length, (juce::int64) std::floor (window.frameAt (x)));
    };

    // Bins are too coarse here, so the visible frames are read from the sample.
    if (window.framesPerPixel < binFrames)
    {
        const auto first = frameOfColumn (0);
        // One frame more than the right edge, because the last column may show only part of a
        // frame.
        const auto end = juce::jmin (length, frameOfColumn (width) + 1);
        std::vector<float> frames ((size_t) juce::jmax ((juce::int64) 0, end - first));

        forEachMonoBlock (sample, first, end - first, mono, [&] (const float* block, int n, juce::int64 firstIndex)
                          {
                              std::copy (block, block + n, frames.begin() + (firstIndex - first));
                          });

        for (int x = 0; x < width; ++x)
        {
            const auto from = frameOfColumn (x);
            // At 0.25 frames per pixel, columns 0 to 3 all begin in frame 0; taking at least one
            // frame makes each of them show it.
            const auto to = juce::jmax (from + 1, frameOfColumn (x + 1));

            if (from < end)
                result[(size_t) x] = juce::FloatVectorOperations::findMinAndMax (frames.data() + (from - first),
                                                                                (int) (juce::jmin (to, end) - from));
        }

        return result;
    }

    for (int x = 0; x < width; ++x)
    {
        const auto fromBin = frameOfColumn (x) / binFrames;
        // With 2.5 bins to a column and the window at 0, column 0 takes bins 0 and 1, and column 1
        // takes bins 2 to 4. The bin count caps the end, so a column past the sample takes none.
        const auto toBin = juce::jmin ((juce::int64) bins.size(), juce::jmax (fromBin + 1, frameOfColumn (x + 1) / binFrames));

        // The first bin is assigned, not united: the default range is 0 to 0 and would stretch a
        // column that lies wholly above or below zero.
        for (auto bin = fromBin; bin < toBin; ++bin)
            result[(size_t) x] = bin == fromBin ? bins[(size_t) bin] : result[(size_t) x].getUnionWith (bins[(size_t) bin]);
    }

    return result;
}

//==============================================================================
ShapeColumn exportedShapeColumn (const ConversionPlan& plan, juce::int64 numWritten, float unitGain, int column, int numColumns)
{
    // Column boundaries in whole numbers, so that adjacent columns meet exactly.
    auto from = column, to = column + 1;

    // Reversed, the first column shows the end of the source: column 0 of 10 takes boundaries 9
    // and 10.
    if (plan.reversed)
        std::tie (from, to) = std::make_pair (numColumns - to, numColumns - from);

    const auto sourceFrameAt = [&plan, numColumns] (int boundary)
    {
        // Multiplied before dividing, so the fraction is dropped only once: 1000 frames in 300
        // columns put boundaries 1, 2 and 3 at 3, 6 and 10.
        return plan.firstSourceFrame + plan.numSourceFrames * boundary / numColumns;
    };

    ShapeColumn shape;
    shape.first = sourceFrameAt (from);
    // With more columns than frames two boundaries can coincide, and the column still gets one
    // frame.
    shape.end = juce::jmax (shape.first + 1, sourceFrameAt (to));

    // The middle of the column in written order: column 1 of 4 with 1000 written frames gives 375.
    // It uses the unmirrored column because the fades belong to the written sound, even when that
    // is reversed.
    const auto writtenIndex = (juce::int64) (((double) column + 0.5) / (double) numColumns * (double) numWritten);
    // The scale is relative to unitGain: a gain of 0.5 against 0.25 draws twice as high. Without a
    // positive unitGain the plan's gain is used as it is.
    shape.scale = (unitGain > 0.0f ? plan.gain / unitGain : plan.gain)
                  * fadeFactor (writtenIndex, numWritten, plan.fadeInFrames, plan.fadeOutFrames);
    return shape;
}

} // namespace Vesk
