// JUCE's X11 connection, declared only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/app/XEventWakeup.h"

namespace Vesk
{

XEventWakeup::XEventWakeup (juce::Component& windowToWake)
    : window (windowToWake)
{
    startTimer (200);
}

bool XEventWakeup::wakeIfEventsWait()
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    // A component that is not on the desktop has no peer, so there is no window to address.
    if (peer == nullptr || display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // QueuedAlready counts what Xlib has already read, without touching the socket, so the look
    // itself pulls no further events in.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return false;

    XEvent wakeup {};
    wakeup.xclient.type = ClientMessage;
    wakeup.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    wakeup.xclient.message_type = XInternAtom (display, "VESK_TOLVA_WAKEUP", False);
    wakeup.xclient.format = 32;
    XSendEvent (display, wakeup.xclient.window, False, NoEventMask, &wakeup);
    // Xlib buffers requests: the flush sends the event to the server, whose delivery makes the
    // socket readable again.
    XFlush (display);
    return true;
}

void XEventWakeup::timerCallback()
{
    wakeIfEventsWait();
}

} // namespace Vesk
