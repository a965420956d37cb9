#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Keeps X events from waiting unseen in the connection's queue.

    JUCE dispatches X events when the connection's socket becomes readable.
    Some of its own calls outside that wait (such as the check for finished
    paints) read whatever has arrived into Xlib's queue, and poll() no longer
    sees it: those events then wait until another one comes. With no window
    manager and a busy machine, a window's close request and the request to
    draw what a closed dialog covered were seen to wait for good. A few times
    a second, this looks at the queue and, when events wait there, sends the
    window an event that JUCE ignores, which wakes the dispatch of them all.

    Message thread. */
class XEventWakeup : private juce::Timer
{
public:
    explicit XEventWakeup (juce::Component& window);

    /** Looks once: whether events were waiting in the queue (and a wake-up went out). */
    bool wakeIfEventsWait();

private:
    void timerCallback() override;

    juce::Component& window;
};

} // namespace Vesk
