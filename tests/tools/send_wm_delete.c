/* Asks a top-level window to close the way a window manager does: a
   WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Xvfb runs no window
   manager, so the tests send it themselves.

   Usage: send_wm_delete WINDOW_ID   (decimal or 0x-prefixed hex)
          send_wm_delete --intern    (before the application starts)

   JUCE looks the window manager protocol atoms up only if they already
   exist; on a fresh server without a window manager nobody has made them, so
   the application would not recognise the message. --intern makes them. */

#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s WINDOW_ID | --intern\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "cannot open the display\n");
        return 1;
    }

    if (strcmp (argv[1], "--intern") == 0)
    {
        char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" };
        Atom atoms[4];
        const Status made = XInternAtoms (display, names, 4, False, atoms);
        XCloseDisplay (display);
        return made != 0 ? 0 : 1;
    }

    const Window window = (Window) strtoul (argv[1], NULL, 0);

    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const Status sent = XSendEvent (display, window, False, NoEventMask, &event);
    XCloseDisplay (display);
    return sent != 0 ? 0 : 1;
}
