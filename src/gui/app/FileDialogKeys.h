#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Launches the chooser as FileChooser::launchAsync does. Where that shows
    JUCE's own dialog, its path box is open for typing as the dialog shows,
    and Tab and Shift+Tab reach its controls: JUCE would open it with the
    keyboard focus on its window (a top-level window takes it itself), not
    on a control, so that Tab goes nowhere and only the dialog's Return and
    Escape shortcuts work until a click. Where nothing in it has the focus
    (as after the path box's Return), the first Tab focuses its first control
    (the path box), Shift+Tab its last, as in the main window. Once it closes, the control or window that had the keyboard
    before takes it back: with no window manager, nothing else would, and
    the keys would reach no window. Message thread. */
void launchWithKeyboard (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback);

} // namespace Vesk
