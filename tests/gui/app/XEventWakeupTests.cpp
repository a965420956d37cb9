// First: the X headers' macros (None, Bool, Status) would break its names.
#include <gtest/gtest.h>

// JUCE's X connection, declared only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "gui/app/DesktopScale.h"
#include "gui/app/XEventWakeup.h"
#include "MessageLoop.h"

using namespace TestFixtures;

namespace
{
    class ClosableWindow : public juce::DocumentWindow
    {
    public:
        ClosableWindow() : DocumentWindow ("X events", juce::Colours::black, 0, true)
        {
            // Framed by the window manager, as the program's windows are.
            setUsingNativeTitleBar (true);
            setBounds (0, 0, 120, 80);
            setVisible (true);
            toFront (true);
        }

        void closeButtonPressed() override { closeRequested = true; }

        void paint (juce::Graphics& g) override
        {
            juce::DocumentWindow::paint (g);
            ++numPaints;
        }

        bool closeRequested = false;
        int numPaints = 0;
    };

    /** Asks the window to close as a window manager does, from a connection of its own. */
    void sendCloseRequest (juce::Component& window)
    {
        auto* other = XOpenDisplay (nullptr);
        ASSERT_NE (other, nullptr);

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        event.xclient.message_type = XInternAtom (other, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (other, "WM_DELETE_WINDOW", False);
        XSendEvent (other, event.xclient.window, False, NoEventMask, &event);
        XCloseDisplay (other);
    }

    /** Reads what has arrived on JUCE's connection into Xlib's queue, as
        JUCE's own round trips do, without dispatching it. */
    int readIntoQueueUndispatched()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
        return XEventsQueued (display, QueuedAlready);
    }
}

TEST (OnScreenXEvents, ACloseRequestLeftInXlibsQueueWaitsUntilWokenThenIsDispatched)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display: runs on a virtual screen (ctest -R gui_on_screen)";

    ClosableWindow window;
    // Drawn once, framed and focused by the window manager, the window has had
    // the events of its showing; the manager's last ones come a moment later.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing() && window.numPaints > 0 && window.getPeer()->isFocused()
                                                   && ! Vesk::readWindowFrame (*window.getPeer()).isEmpty(); }));
    runMessageLoopUntil ([] { return false; }, 500);
    ASSERT_TRUE (deliverPostedMessages());

    sendCloseRequest (window);
    ASSERT_GT (readIntoQueueUndispatched(), 0);

    // The fault: the socket holds nothing more, so nothing dispatches the queue.
    runMessageLoopUntil ([&] { return window.closeRequested; }, 500);
    ASSERT_FALSE (window.closeRequested) << "JUCE dispatched the queue itself: the wake-up is not needed";

    Vesk::XEventWakeup wakeup (window);
    EXPECT_TRUE (wakeup.wakeIfEventsWait());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window.closeRequested; }, 2000));
    EXPECT_FALSE (wakeup.wakeIfEventsWait());
}
