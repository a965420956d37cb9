/*
 * Checks the arithmetic behind the window's scale with plain numbers in place of a real display.
 * desktopScale picks the scale wished for from the user's setting or the desktop's, scaleToFit
 * lowers it until the window and its frame fit the work area, and widestToFit goes the other way,
 * from a scale to the greatest width that fits. An empty work area stands for an unknown display
 * and limits nothing.
 */
#include "gui/app/DesktopScale.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DesktopScale, TheUsersChoiceThenXftDpiThenGdkScale)
{
    struct Case
    {
        const char* tolvaScale;
        std::optional<double> xftDpi;
        const char* gdkScale;
        double expected;
    };

    // A dpi value counts as dpi / 96, so 120 gives 1.25. A value out of range is passed over and
    // not clamped: "9" with 120 dpi gives 1.25 and not 4, and 2000 dpi, about 20.8, falls through
    // to the 3 of GDK_SCALE.
    const Case cases[] = {
        { "",        std::nullopt, "",   1.0 },
        { "",        96.0,         "",   1.0 },
        { "",        120.0,        "",   1.25 },
        { "",        144.0,        "",   1.5 },
        { "",        192.0,        "",   2.0 },
        { "",        std::nullopt, "2",  2.0 },
        { "",        144.0,        "2",  1.5 },     // Xft.dpi carries the fraction GDK_SCALE cannot
        { "1.25",    192.0,        "2",  1.25 },    // TOLVA_SCALE overrides the desktop
        { " 3 ",     std::nullopt, "",   3.0 },
        { "big",     144.0,        "",   1.5 },     // not a number: passed over
        { "-2",      std::nullopt, "2",  2.0 },
        { "0.1",     std::nullopt, "",   1.0 },     // outside 0.5 to 4
        { "9",       120.0,        "",   1.25 },
        { "",        0.0,          "",   1.0 },
        { "",        2000.0,       "3",  3.0 },
        { "",        std::nullopt, "x2", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tolvaScale) + " | " + (c.xftDpi ? juce::String (*c.xftDpi) : "-") + " | " + c.gdkScale);
        EXPECT_DOUBLE_EQ (Vesk::desktopScale ({ c.tolvaScale, c.xftDpi, c.gdkScale }), c.expected);
    }
}

TEST (DesktopScale, AWindowThatTheScaleWouldMakeLargerThanTheWorkAreaIsScaledDownToFit)
{
    const juce::Rectangle<int> window { 532, 743 };     // the editor and the menu bar at 1x

    const struct
    {
        double desired;
        juce::Rectangle<int> workArea;
        // The least of the desired scale, the width ratio and the height ratio, but no less than
        // 0.5. For 700 x 2000 the ratios are about 1.32 and 2.69, so the width's wins over the
        // desired 2.0.
        double expected;
    } cases[] = {
        { 1.5,  { 1920, 1200 },          1.5 },             // 798 x 1114 fits
        { 1.5,  { 1920, 1080 },          1080.0 / 743 },    // would be 1114 high
        { 2.0,  { 1920, 1080 },          1080.0 / 743 },
        { 1.0,  { 1920, 1080 },          1.0 },
        { 1.5,  { 0, 32, 1920, 1048 },   1048.0 / 743 },    // below a panel: only the size counts
        { 1.0,  { 800, 600 },            600.0 / 743 },     // smaller than 1x
        { 2.0,  { 700, 2000 },           700.0 / 532 },     // the width decides
        { 1.0,  { 300, 200 },            0.5 },             // no smaller than 0.5
        { 1.5,  {},                      1.5 },             // no display known
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.desired) + " in " + c.workArea.toString());
        const auto scale = Vesk::scaleToFit (c.desired, c.workArea, window);
        EXPECT_DOUBLE_EQ (scale, c.expected);

        // At the floor of 0.5 the window may exceed the work area: 743 * 0.5 is about 372 where
        // 200 is available. Rounding below absorbs floating-point error in products such as 743 *
        // (1080.0 / 743).
        if (scale > 0.5 && ! c.workArea.isEmpty())
        {
            EXPECT_LE (juce::roundToInt (window.getWidth() * scale), c.workArea.getWidth());
            EXPECT_LE (juce::roundToInt (window.getHeight() * scale), c.workArea.getHeight());
        }
    }
}

TEST (DesktopScale, TheBrowserBesideTheEditorScalesTheWindowDownOnlyWhereItWouldNotFitAndHidingItGivesTheScaleBack)
{
    const juce::Rectangle<int> editor { 532, 743 }, withBrowser { 532 + 5 + 320, 743 };     // the browser at its default width
    // The order is top, left, bottom, right, so titleBar takes 32 pixels of height and 4 of width.
    // They come off before the division: 1080 - 32 = 1048 and 1000 - 4 = 996.
    const juce::BorderSize<int> noFrame, titleBar { 30, 2, 2, 2 };

    const struct
    {
        double desired;
        juce::Rectangle<int> workArea;
        juce::BorderSize<int> frame;
        double editorAlone, besideBrowser;
    } cases[] = {
        { 1.5,  { 1920, 1080 },  noFrame,   1080.0 / 743,  1080.0 / 743 },     // the height decides either way
        { 1.5,  { 1000, 1080 },  noFrame,   1080.0 / 743,  1000.0 / 857 },
        { 1.25, { 1024, 1000 },  noFrame,   1.25,          1024.0 / 857 },
        { 1.0,  { 1024, 768 },   noFrame,   1.0,           1.0 },
        { 1.0,  { 600, 2000 },   noFrame,   1.0,           600.0 / 857 },      // smaller than 1x
        { 1.0,  { 300, 300 },    noFrame,   0.5,           0.5 },              // no smaller than 0.5
        { 1.5,  { 1920, 1080 },  titleBar,  1048.0 / 743,  1048.0 / 743 },    // the frame does not scale
        { 1.5,  { 1000, 1080 },  titleBar,  1048.0 / 743,  996.0 / 857 },
        { 1.5,  {},              titleBar,  1.5,           1.5 },              // no display known
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.desired) + " in " + c.workArea.toString() + " framed " + juce::String (c.frame.getTopAndBottom()));

        // Showing the browser and hiding it again: the same arithmetic, so the scale comes back.
        for (const auto& [window, expected] : { std::pair { editor, c.editorAlone }, std::pair { withBrowser, c.besideBrowser }, std::pair { editor, c.editorAlone } })
        {
            // The desired scale is passed each time, not the scale last used, so nothing is lost
            // on the way: the second case goes from about 1.45 to 1.17 and back to 1.45.
            const auto scale = Vesk::scaleToFit (c.desired, c.workArea, window, c.frame);
            EXPECT_DOUBLE_EQ (scale, expected);

            if (scale > 0.5 && ! c.workArea.isEmpty())
            {
                EXPECT_LE (juce::roundToInt (window.getWidth() * scale) + c.frame.getLeftAndRight(), c.workArea.getWidth());
                EXPECT_LE (juce::roundToInt (window.getHeight() * scale) + c.frame.getTopAndBottom(), c.workArea.getHeight());
            }
        }
    }
}

TEST (DesktopScale, TheWidestWindowThatFitsAtAScaleLeavesNoPixelOver)
{
    const struct
    {
        double scale;
        juce::Rectangle<int> workArea;
        juce::BorderSize<int> frame;
        int expected;
    } cases[] = {
        { 1.0,              { 1920, 1080 },    {},                1920 },
        { 1.5,              { 1920, 1080 },    {},                1280 },
        { 1.5,              { 1920, 1080 },    { 30, 2, 2, 2 },   1277 },     // 1916 / 1.5, rounded down
        { 1080.0 / 743,     { 40, 0, 1000, 1080 }, {},            687 },      // beside a panel: only the width counts
        { 2.0,              {},                {},                std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " in " + c.workArea.toString());
        const auto widest = Vesk::widestToFit (c.scale, c.workArea, c.frame);
        EXPECT_EQ (widest, c.expected);

        // Without a work area the result is the largest int, and adding 1 to it below would
        // overflow.
        if (! c.workArea.isEmpty())
        {
            const auto room = c.workArea.getWidth() - c.frame.getLeftAndRight();
            // Together the two checks pin down the largest whole width: in the framed case 1277 *
            // 1.5 = 1915.5 fits into 1916, while 1278 * 1.5 = 1917 does not.
            EXPECT_LE (widest * c.scale, room);
            EXPECT_GT ((widest + 1) * c.scale, room);
        }
    }
}
