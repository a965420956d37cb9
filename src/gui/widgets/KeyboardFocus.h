#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Gives the component the keyboard focus, now or as soon as its window can
    take it.

    JUCE focuses a component only while its window holds the desktop's input
    focus. A window manager gives that to a window that opens or is raised a
    moment after it shows, by which time a plain grabKeyboardFocus has done
    nothing; and when the window manager's focus arrives after a component
    took the keyboard, JUCE gives it to the window itself. Either way the
    keys would reach the window instead of what the user is about to type
    into. Here the component takes the focus once its window gains it, and
    back from its window, until something else in that window takes it. A
    later call for the same window replaces an earlier one.

    Message thread. */
void giveKeyboardFocus (juce::Component&);

} // namespace Vesk
