/*
 * Checks the arithmetic behind the edit view: readouts, snapping, zooming, the drawn peaks and the
 * shape of the exported sound. Samples are written to disk and loaded as the program loads them,
 * and expectations come from worked numbers or from the files themselves. The readout is held
 * against what the export really writes, and the drawn columns against the frames read back. The
 * edits' frames count at the sample's own rate, while lengths in the written file count at 44100
 * Hz.
 */
#include "bank/card/BankExport.h"
#include "gui/edit/EditMaths.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Vesk::SampleEdits;
using MonoSource = Vesk::ConversionOptions::MonoSource;

namespace
{
    class EditMaths : public testing::Test
    {
    protected:
        ScopedTempFolder temp;

        std::shared_ptr<const Vesk::LoadedSample> load (const juce::String& name, const juce::AudioBuffer<float>& audio,
                                                        double rate, const juce::StringPairArray& metadata = {})
        {
            const auto file = temp.getChildFile (name);
            // Stored at 16 bits, so the loaded frames are rounded and can differ slightly from the
            // audio passed in.
            TestFixtures::writeWav (file, audio, rate, 16, metadata);
            auto loaded = Vesk::loadSample (file);
            EXPECT_TRUE (loaded.wasOk());
            return loaded.sample;
        }
    };

    // No end means the end of the sample. Both ends are frames at the source's rate, not at the
    // module's.
    SampleEdits cut (juce::int64 start, std::optional<juce::int64> end)
    {
        SampleEdits edits;
        edits.startFrame = start;
        edits.endFrame = end;
        return edits;
    }

    /** Square waves of a period per channel: crossings where each half-period starts. */
    juce::AudioBuffer<float> squares (int numFrames, int leftHalfPeriod, int rightHalfPeriod)
    {
        return TestFixtures::makeSignal (2, numFrames, [=] (int channel, int frame)
        {
            // With a half-period of 37, frames 0 to 36 are positive and 37 to 73 negative, so the
            // sign changes at 37, 74, 111 and so on.
            const auto half = channel == 0 ? leftHalfPeriod : rightHalfPeriod;
            return (frame / half) % 2 == 0 ? 0.5f : -0.5f;
        });
    }
}

TEST_F (EditMaths, TheReadoutTellsTheLengthAndSizeOfTheFileThatTheExportWrites)
{
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "a description the export carries along");

    struct Case
    {
        const char* name;
        double rate;
        bool withMetadata;
        SampleEdits edits;
    };

    // The cut is 29001 frames, an odd number, and the source rate is half the export's, so
    // rounding and conversion both count.
    SampleEdits reversedAndFaded = cut (1000, 30001);
    reversedAndFaded.reverse = true;
    reversedAndFaded.fadeOutMs = 20.0;

    // The rates cover no conversion, conversion down and conversion up, since the written length
    // is where a readout could be a frame off. The last end lies far beyond the 40000 frames there
    // are.
    const Case cases[] = {
        { "unedited at 44100", 44100.0, false, {} },
        { "unedited at 48000 with metadata", 48000.0, true, {} },
        { "cut at 96000", 96000.0, false, cut (9600, 48000) },
        { "reversed and faded at 22050 with metadata", 22050.0, true, reversedAndFaded },
        { "an end past the sample", 44100.0, false, cut (0, 1000000) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sample = load (juce::String (c.name) + ".wav", TestFixtures::makeNoise (1, 40000, 0.5f, 3), c.rate,
                                  c.withMetadata ? metadata : juce::StringPairArray());

        const auto target = temp.getChildFile ("out.wav");
        ASSERT_TRUE (Vesk::writeSampleFile (*sample, c.edits, target).written);

        // The size for 0 frames is what the file needs besides its audio, here with the metadata
        // that the export carries along.
        const auto readout = Vesk::readoutOf (*sample, c.edits, Vesk::moduleFileBytes (sample->metadata, 0));
        EXPECT_EQ (readout.fileBytes, target.getSize());
        EXPECT_EQ (readout.lengthFrames, TestFixtures::readAudio (target).getNumSamples());
        EXPECT_DOUBLE_EQ (readout.lengthSeconds, (double) readout.lengthFrames / 44100.0);
    }
}

TEST_F (EditMaths, TheReadoutGivesTheCutInSecondsAndInFramesAtTheModuleRate)
{
    const auto sample = load ("s.wav", TestFixtures::makeNoise (1, 96000, 0.5f), 48000.0);
    // 4800 / 48000 is 0.1 s and 72000 / 48000 is 1.5 s; times 44100 they give 4410 and 66150. The
    // 44 stands for a file with a plain header and no metadata.
    const auto readout = Vesk::readoutOf (*sample, cut (4800, 72000), 44);

    EXPECT_DOUBLE_EQ (readout.startSeconds, 0.1);
    EXPECT_DOUBLE_EQ (readout.endSeconds, 1.5);
    EXPECT_EQ (readout.startFrames, 4410);
    EXPECT_EQ (readout.endFrames, 66150);
    EXPECT_EQ (readout.lengthFrames, 61739) << "the export's single-precision plan writes one frame less than the ends say";
    // Two bytes a frame, mono at 16 bits: 44 + 123478 = 123522.
    EXPECT_EQ (readout.fileBytes, 44 + 2 * 61739);
    EXPECT_EQ (Vesk::formatSeconds (readout.endSeconds), "1.500 s");
}

TEST_F (EditMaths, ASnapFindsTheNearestCrossingOfTheChannelThatIsExported)
{
    // Left crossings at multiples of 37, right ones at multiples of 50.
    const auto sample = load ("squares.wav", squares (2000, 37, 50), 44100.0);

    struct Case
    {
        MonoSource mono;
        juce::int64 frame;
        int radius;
        juce::int64 expected;
    };

    // Frame 40 is 3 from 37 and 34 from 74. Frame 74 is a crossing on the left only, so for the
    // right channel it must move to 50, 24 away, rather than 100, 26 away. With a radius of 10,
    // frame 55 stays, since 37 is 18 away.
    const Case cases[] = {
        { MonoSource::first, 40, 960, 37 },
        { MonoSource::first, 60, 960, 74 },
        { MonoSource::first, 55, 960, 37 },     // 18 before, 19 after
        { MonoSource::left, 111, 960, 111 },    // on a crossing already
        { MonoSource::right, 40, 960, 50 },
        { MonoSource::right, 74, 960, 50 },
        { MonoSource::first, 55, 10, 55 },      // none within reach
        { MonoSource::first, 0, 960, 0 },       // the sample's ends need none
        { MonoSource::first, 2000, 960, 2000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mono " + juce::String ((int) c.mono) + ", frame " + juce::String (c.frame));
        Vesk::ConversionOptions options;
        options.mono = c.mono;
        EXPECT_EQ (Vesk::nearestZeroCrossing (*sample, c.frame, options, c.radius), c.expected);
    }
}

TEST_F (EditMaths, ZoomingKeepsTheFrameUnderTheMouseAndStaysWithinTheSample)
{
    constexpr juce::int64 numFrames = 100000;
    constexpr int width = 500;
    const auto whole = Vesk::WaveformWindow::whole (numFrames, width);
    EXPECT_DOUBLE_EQ (whole.framesPerPixel, 200.0);

    // Pixel 100 shows frame 20000. At 50 frames a pixel the window must start at 20000 - 100 * 50
    // = 15000 to keep it there.
    const auto closer = whole.zoomed (4.0, 100.0, numFrames, width);
    EXPECT_DOUBLE_EQ (closer.framesPerPixel, 50.0);
    EXPECT_DOUBLE_EQ (closer.frameAt (100.0), whole.frameAt (100.0));

    // A factor of 0.01 asks for 5000 frames a pixel and is held at the 200 that show the whole
    // sample, which can then only start at 0.
    const auto farther = closer.zoomed (0.01, 100.0, numFrames, width);
    EXPECT_DOUBLE_EQ (farther.framesPerPixel, 200.0) << "never wider than the whole sample";
    EXPECT_DOUBLE_EQ (farther.firstFrame, 0.0);

    // Far past the closest zoom, so the limit applies, and the frame under the mouse must hold
    // still even so.
    const auto closest = whole.zoomed (1.0e9, 499.0, numFrames, width);
    EXPECT_DOUBLE_EQ (closest.framesPerPixel, 1.0 / Vesk::WaveformWindow::closestPixelsPerFrame);
    EXPECT_NEAR (closest.frameAt (499.0), whole.frameAt (499.0), 1.0e-6);

    // The closer window spans 500 * 50 = 25000 frames, so its start is kept between 0 and 100000 -
    // 25000 = 75000.
    EXPECT_DOUBLE_EQ (closer.scrolledTo (-10.0, numFrames, width).firstFrame, 0.0);
    EXPECT_DOUBLE_EQ (closer.scrolledTo (1.0e9, numFrames, width).firstFrame, 75000.0) << "the last frame at the right edge";
    EXPECT_DOUBLE_EQ (closer.xOf (closer.frameAt (321.5)), 321.5);
}

TEST_F (EditMaths, WaveformColumnsHoldTheExtremesOfTheirFramesAtEveryZoom)
{
    constexpr int numFrames = 50000, width = 300;
    const auto audio = TestFixtures::makeNoise (2, numFrames, 0.8f, 11);
    const auto sample = load ("noise.wav", audio, 44100.0);
    // Read back from the file, as the peaks are of the 16-bit frames and not of the noise in
    // memory.
    const auto written = TestFixtures::readAudio (sample->file);

    for (const auto mono : { MonoSource::first, MonoSource::right })
    {
        const auto peaks = Vesk::WaveformPeaks::scan (*sample, mono);
        ASSERT_TRUE (peaks.has_value());
        const auto channel = mono == MonoSource::right ? 1 : 0;
        const auto whole = Vesk::WaveformWindow::whole (numFrames, width);

        // About 167 frames a pixel for the whole sample, about 4 at forty times closer, and then
        // so close that several columns share one frame.
        for (const auto& window : { whole, whole.zoomed (40.0, 150.0, numFrames, width), whole.zoomed (1000.0, 20.0, numFrames, width) })
        {
            SCOPED_TRACE ("frames per pixel " + juce::String (window.framesPerPixel));
            const auto columns = peaks->columns (*sample, mono, window, width);
            ASSERT_EQ ((int) columns.size(), width);

            for (int x = 0; x < width; x += 7)
            {
                const auto from = (int) std::floor (window.frameAt (x));
                // At least one frame, for when this column and the next fall within the same frame
                // and the range would be empty.
                const auto to = juce::jmax (from + 1, (int) std::floor (window.frameAt (x + 1)));
                const auto exact = juce::FloatVectorOperations::findMinAndMax (written.getReadPointer (channel) + from, to - from);

                // Wide columns come from whole bins, so they may reach a bin beyond their frames, never less.
                EXPECT_LE (columns[(size_t) x].getStart(), exact.getStart()) << "column " << x;
                EXPECT_GE (columns[(size_t) x].getEnd(), exact.getEnd()) << "column " << x;

                // Narrower than a bin, a column can no longer come from bins, so here the extremes
                // must match exactly and not merely enclose.
                if (window.framesPerPixel < Vesk::WaveformPeaks::binFrames)
                {
                    EXPECT_EQ (columns[(size_t) x], exact) << "column " << x;
                }
            }
        }
    }
}

TEST_F (EditMaths, TheExportedShapeIsTheCutReversedFadedAndScaled)
{
    Vesk::ConversionPlan plan;
    plan.firstSourceFrame = 1000;
    plan.numSourceFrames = 1000;
    plan.gain = 3.0f;

    // 1000 frames over ten columns give 100 a column. The scale is the plan's gain divided by the
    // gain already in the drawn peaks, 3 / 3 = 1.
    const auto plain = Vesk::exportedShapeColumn (plan, 1000, 3.0f, 0, 10);
    EXPECT_EQ (plain.first, 1000);
    EXPECT_EQ (plain.end, 1100);
    EXPECT_FLOAT_EQ (plain.scale, 1.0f);

    plan.reversed = true;
    plan.gain = 1.5f;
    plan.fadeInFrames = 1000;
    // Column 0 of the reversed sound covers the last 100 source frames. Its scale is 1.5 / 3 =
    // 0.5, times the fade at the column's middle, 50 / 1000.
    const auto first = Vesk::exportedShapeColumn (plan, 1000, 3.0f, 0, 10);
    EXPECT_EQ (first.first, 1900) << "reversed, the written sound starts at the cut's end";
    EXPECT_EQ (first.end, 2000);
    EXPECT_FLOAT_EQ (first.scale, 0.5f * 0.05f) << "half the gain, 50 frames into a fade of 1000";

    // The last column's middle is written frame 950, so the fade stands at 0.95, while its source
    // frames are the first of the cut.
    const auto last = Vesk::exportedShapeColumn (plan, 1000, 3.0f, 9, 10);
    EXPECT_EQ (last.first, 1000);
    EXPECT_EQ (last.end, 1100);
    EXPECT_FLOAT_EQ (last.scale, 0.5f * 0.95f);
}
