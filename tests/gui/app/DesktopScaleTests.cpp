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
