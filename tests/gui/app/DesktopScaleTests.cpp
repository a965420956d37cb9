#include "gui/app/DesktopScale.h"

#include <gtest/gtest.h>

TEST (DesktopScale, TheUsersChoiceThenXftDpiThenGdkScale)
{
    struct Case
    {
        const char* tolvaScale;
        std::optional<double> xftDpi;
        const char* gdkScale;
        double expected;
    };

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

        if (scale > 0.5 && ! c.workArea.isEmpty())
        {
            EXPECT_LE (juce::roundToInt (window.getWidth() * scale), c.workArea.getWidth());
            EXPECT_LE (juce::roundToInt (window.getHeight() * scale), c.workArea.getHeight());
        }
    }
}
