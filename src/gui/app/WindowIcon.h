#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The sizes in which the window carries its icon, so that the title bar,
    the task switcher and a dock each take the one they show instead of
    scaling a single image. */
inline constexpr int windowIconSizes[] = { 16, 24, 32, 48, 64, 128 };

/** Gives a window its icon in each of windowIconSizes, drawn from the
    artwork: on X11, the window's _NET_WM_ICON. JUCE's own setIcon sets a
    single size. Message thread, once the window is on the desktop. */
void setWindowIcons (juce::ComponentPeer& window, const juce::Drawable& artwork);

} // namespace Vesk
