#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Gives the component the keyboard focus, now or as soon as its window can
    take it.

    JUCE focuses a component only while its window holds the desktop's input
    focus. A window manager gives that to a window that opens or is raised a
    moment after it shows, by which time a plain grabKeyboardFocus has done
    nothing, and the keys reach the window itself instead of what the user
    is about to type into. Given before then, the component takes the focus
    once its window gains it, unless something in that window has taken it
    meanwhile. A later call for the same window replaces an earlier one.

    Message thread. */
void giveKeyboardFocus (juce::Component&);

} // namespace Vesk
