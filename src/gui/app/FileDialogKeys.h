#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Launches the chooser as FileChooser::launchAsync does. Where that shows
    JUCE's own dialog, it opens with the keyboard focus on its window (a
    top-level window takes it itself), not on a control, so that only the
    dialog's Return and Escape shortcuts would work until a click. Here,
    while no control has the focus, a path typed goes into its path box (the
    box opens for typing at the first character, the folder shown replaced),
    the first Tab focuses its first control (the path box), Shift+Tab its
    last, as in the main window. Once it closes, the control or window that
    had the keyboard before takes it back: with no window manager, nothing
    else would, and the keys would reach no window. Message thread. */
void launchWithKeyboard (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback);

} // namespace Vesk
