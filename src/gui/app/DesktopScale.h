#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace Vesk
{

/** What the desktop says about the size it draws at. */
struct ScaleSettings
{
    juce::String tolvaScale;        ///< TOLVA_SCALE: the user's own choice, e.g. "1.25"
    std::optional<double> xftDpi;   ///< the X resource Xft.dpi, as desktops set it (96 is 1x)
    juce::String gdkScale;          ///< GDK_SCALE: GTK's whole-number window scale
};

/** The scale the window is drawn at: TOLVA_SCALE when it holds a number from
    0.5 to 4; else Xft.dpi / 96, fractions such as 1.25 and 1.5 kept; else
    GDK_SCALE; else 1. A value outside 0.5 to 4, or not a number, is passed
    over. */
double desktopScale (const ScaleSettings& settings);

/** The scale the window is drawn at: the desired one where the window fits
    the work area at it, else the largest at which it fits, though not below
    0.5. The work area is in the screen's pixels, the window's size at a
    scale of 1; an empty work area (no display known) keeps the desired scale. */
double scaleToFit (double desiredScale, juce::Rectangle<int> workArea, juce::Rectangle<int> windowAtOneX);

/** The settings of this process's environment and X display. Message thread. */
ScaleSettings readScaleSettings();

/** The area of the screen that the desktop leaves to windows, its panels
    taken off (_NET_WORKAREA of the current desktop), in the screen's pixels;
    empty where the desktop says none. JUCE gives every monitor's whole area
    on Linux. Message thread. */
juce::Rectangle<int> readDesktopWorkArea();

} // namespace Vesk
