#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
    0.5. The work area and the frame that the window manager draws around the
    window (which no scale changes) are in the screen's pixels, the window's
    size at a scale of 1; an empty work area (no display known) keeps the
    desired scale. */
double scaleToFit (double desiredScale, juce::Rectangle<int> workArea, juce::Rectangle<int> windowAtOneX,
                   juce::BorderSize<int> frame = {});

/** The widest a window may be at a scale of 1 to fit the work area, with its
    frame, when drawn at the scale; no limit where the work area is empty. */
int widestToFit (double scale, juce::Rectangle<int> workArea, juce::BorderSize<int> frame = {});

/** Draws every window at the desktop's scale, fractional ones included, where
    JUCE itself knows only whole ones (whatever JUCE already scales by is
    taken out), but never so large that a window, of windowAtOneX at a scale
    of 1 and with the frame around it, would not fit the screen's work area.
    Windows already open take the new scale at once. Message thread. */
void scaleDesktopToFit (juce::Rectangle<int> windowAtOneX, juce::BorderSize<int> frame = {});

/** How many of the screen's pixels one unit of a window takes now. Message thread. */
double currentWindowScale();

/** The screen's work area in its pixels: JUCE's area of the primary display,
    narrowed to the desktop's own where it names one; empty where no display
    is known. Message thread. */
juce::Rectangle<int> screenWorkArea();

/** The settings of this process's environment and X display. Message thread. */
ScaleSettings readScaleSettings();

/** The area of the screen that the desktop leaves to windows, its panels
    taken off (_NET_WORKAREA of the current desktop), in the screen's pixels;
    empty where the desktop says none. JUCE gives every monitor's whole area
    on Linux. Message thread. */
juce::Rectangle<int> readDesktopWorkArea();

/** The frame that the window manager draws around a window on the screen, in
    the screen's pixels (_NET_FRAME_EXTENTS); empty until it makes it known.
    JUCE reads it only when it moves or resizes the window itself, which it
    need not do once the window manager has framed the window. Message thread. */
juce::BorderSize<int> readWindowFrame (const juce::ComponentPeer& peer);

} // namespace Vesk
