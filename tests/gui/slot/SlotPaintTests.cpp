/*
 * Renders a slot into an image and checks single pixels: the word shown when it is empty, the
 * outline during a drag, the waveform and the play line. Each check relies on render giving the
 * slot a fixed size at scale 1, so that the image's pixels match the slot's coordinates. Playback
 * is driven by pulling blocks from the transport by hand, after prepareToPlay, which makes the
 * position at the time of a render predictable. State changes of the transport arrive as messages,
 * so the message loop runs before a stopped slot is rendered.
 */
#include "gui/look/TolvaColours.h"
#include "gui/slot/SampleComponent.h"
#include "ImageChecks.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using Vesk::SampleComponent;
using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    // In pixels of the 254 by 154 image: columns 7 to 248 and rows 27 to 86. The middle row is 27
    // + 30 = 57.
    const juce::Rectangle<int> waveformArea { 7, 27, 242, 60 };
    constexpr int middleRow = 57;

    juce::Image render (SampleComponent& slot)
    {
        slot.setSize (254, 154);
        return slot.createComponentSnapshot (slot.getLocalBounds(), true, 1.0f);
    }

    // Compares alpha as well, so a pixel blended at the edge of a shape does not count.
    bool isExactly (const juce::Image& image, int x, int y, juce::Colour colour)
    {
        return image.getPixelAt (x, y).getARGB() == colour.getARGB();
    }

    /** The columns of one row that hold the play line's colour. */
    juce::Array<int> redColumns (const juce::Image& image, int y = middleRow)
    {
        juce::Array<int> columns;

        for (int x = 0; x < image.getWidth(); ++x)
            if (isExactly (image, x, y, TolvaColours::warning))
                columns.add (x);

        return columns;
    }

    /** A drawn line of thickness 2 centred on x fills the two pixel columns
        around a whole x, and the one column it covers fully otherwise. */
    void expectPlayLineAt (const juce::Image& image, double x)
    {
        const auto columns = redColumns (image);
        ASSERT_FALSE (columns.isEmpty()) << "no play line";

        // For a line at 128 the columns 127 and 128 pass; for one at 128.4, which covers 127.4 to
        // 129.4, only column 128 does.
        for (auto column : columns)
            EXPECT_TRUE (column >= x - 1.0 && column + 1 <= x + 1.0) << "column " << column << " for a line at " << x;
    }

    // Allows 12 steps per channel so that the softened edges of the text count too; pixels where
    // nothing was drawn are left out by their alpha.
    bool isBlueish (juce::Colour pixel)
    {
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 12; };
        return pixel.getAlpha() > 0
            && near (pixel.getRed(), TolvaColours::blue.getRed())
            && near (pixel.getGreen(), TolvaColours::blue.getGreen())
            && near (pixel.getBlue(), TolvaColours::blue.getBlue());
    }

    class SlotPaint : public testing::Test
    {
    protected:
        // An assertion that fails here only leaves this function; the calling test goes on.
        void loadAndWaitForThumbnail (const juce::AudioBuffer<float>& audio)
        {
            const auto file = temp.getChildFile ("tone.wav");
            writeWav (file, audio, deviceRate);
            ASSERT_TRUE (SlotTestHelpers::showLoadedFile (slot, file));
            ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
            // The thumbnail is built on the cache's own thread.
            ASSERT_TRUE (runMessageLoopUntil ([this] { return slot.getPreview().getThumbnail().isFullyLoaded(); }, 5000));
        }

        ScopedTempFolder temp;
        LoneSlot lone;
        // Bound to the member above it, so it has to stay declared after lone.
        SampleComponent& slot = lone.slot;
    };
}

//==============================================================================
TEST_F (SlotPaint, EmptySlotShowsEmptyInBlueInTheWaveformAreaAndNoPlayLine)
{
    const auto image = render (slot);

    juce::Rectangle<int> blueBounds;
    int exactBlue = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getARGB() == TolvaColours::blue.getARGB())
                ++exactBlue;

            // The first match sets the box, so the corner 0, 0 of a default rectangle plays no
            // part in it.
            if (isBlueish (pixel))
                blueBounds = blueBounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : blueBounds.getUnion ({ x, y, 1, 1 });
        }
    }

    EXPECT_GT (exactBlue, 20) << "the text \"Empty\" is drawn in solid blue";
    // The whole image was searched, so blue anywhere outside the area fails this.
    EXPECT_TRUE (waveformArea.contains (blueBounds)) << blueBounds.toString();
    EXPECT_NEAR (blueBounds.getCentreX(), waveformArea.getCentreX(), 3);
    EXPECT_NEAR (blueBounds.getCentreY(), waveformArea.getCentreY(), 3);
    EXPECT_LT (blueBounds.getWidth(), waveformArea.getWidth() / 2) << "one short word, not a waveform";
    EXPECT_TRUE (redColumns (image).isEmpty());
}

TEST_F (SlotPaint, OutlineFollowsTheDragState)
{
    // The file is only named and never written: entering and leaving with a path is enough to
    // change the outline.
    const juce::StringArray drop { temp.getChildFile ("kick.wav").getFullPathName() };

    // Column 2 at half the height, 154 / 2 = 77, lies on the left side of the outline.
    EXPECT_TRUE (isExactly (render (slot), 2, 77, TolvaColours::border));

    slot.fileDragEnter (drop, 5, 5);
    EXPECT_TRUE (isExactly (render (slot), 2, 77, TolvaColours::black));

    slot.fileDragExit (drop);
    EXPECT_TRUE (isExactly (render (slot), 2, 77, TolvaColours::border));

    EXPECT_TRUE (slot.isTimerRunning());
    EXPECT_EQ (slot.getTimerInterval(), 40) << "the repaint that shows the outline's colour";
}

TEST_F (SlotPaint, PlayLineStartsAtTheLeftMovesWithThePositionAndReturnsAtTheEnd)
{
    loadAndWaitForThumbnail (makeSine (2, 44100, deviceRate, 441.0, 0.9f));

    auto image = render (slot);
    // The line is centred on the area's left edge, x = 7, and 2 thick, so it fills columns 6 and
    // 7. The array holds these two values.
    EXPECT_EQ (redColumns (image), juce::Array<int> (6, 7));

    for (int y = waveformArea.getY() + 1; y < waveformArea.getBottom() - 1; ++y)
        EXPECT_TRUE (isExactly (image, 6, y, TolvaColours::warning) && isExactly (image, 7, y, TolvaColours::warning)) << "row " << y;

    EXPECT_FALSE (isExactly (image, 7, waveformArea.getY() - 2, TolvaColours::warning));
    EXPECT_FALSE (isExactly (image, 7, waveformArea.getBottom() + 1, TolvaColours::warning));

    int blueColumns = 0;

    // Starts at column 9, clear of the play line, which leaves 240 columns. The break counts a
    // column once however many blue pixels it has.
    for (int x = waveformArea.getX() + 2; x < waveformArea.getRight(); ++x)
        for (int y = waveformArea.getY(); y < waveformArea.getBottom(); ++y)
            if (isExactly (image, x, y, TolvaColours::blue)) { ++blueColumns; break; }

    EXPECT_GT (blueColumns, 230) << "the waveform spans the area";

    // Play about half of the one-second sample.
    slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);
    playButtonOf (slot).onClick();

    for (int i = 0; i < 86; ++i)
        pullBlock (slot.getPreview().getTransport());

    // The sample lasts one second, so the position in seconds is also the share played: half of it
    // gives 7 + 242 * 0.5 = 128.
    const auto expectedX = 7.0 + 242.0 * slot.getPreview().getTransport().getCurrentPosition();
    ASSERT_NEAR (expectedX, 128.0, 2.0);
    expectPlayLineAt (render (slot), expectedX);

    // The limit of 200 ends the loop even if the transport never reports its end.
    for (int i = 0; i < 200 && slot.getPreview().getTransport().isPlaying(); ++i)
        pullBlock (slot.getPreview().getTransport());

    ASSERT_TRUE (runMessageLoopUntil ([this] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Stopped; }));
    EXPECT_EQ (redColumns (render (slot)), juce::Array<int> (6, 7));
    slot.getPreview().getTransport().releaseResources();
}

TEST_F (SlotPaint, ASourceWithNoFramesIsRefusedAndTheSlotStaysEmpty)
{
    const auto emptySlot = render (slot);
    const auto file = temp.getChildFile ("silence.wav");
    // One channel and no frames: a file that exists but holds no audio.
    writeWav (file, juce::AudioBuffer<float> (1, 0), deviceRate);

    ASSERT_FALSE (SlotTestHelpers::showLoadedFile (slot, file));

    EXPECT_EQ (slot.getPreview().getSample(), nullptr);
    EXPECT_EQ (slot.getPreview().getThumbnail().getNumChannels(), 0);
    EXPECT_TRUE (ImageChecks::samePixels (render (slot), emptySlot));
}
