/* Stands in for the things a window manager does that the tests need; Xvfb
   runs without one.

   x11_wm intern-atoms
       Creates the window-manager atoms. JUCE only looks these atoms up (it
       never creates them), so without a window manager it cannot announce
       WM_DELETE_WINDOW and would ignore a close request. The X server must
       keep them: run it with -noreset.

   x11_wm close WINDOW_ID
       Asks a top-level window to close as a window manager does: a
       WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.

   x11_wm frame WINDOW_ID LEFT RIGHT TOP BOTTOM
       Frames a top-level window as a window manager that draws a title bar
       does once the window is on the screen: says the frame's edges in
       _NET_FRAME_EXTENTS, then moves the window into the frame. Nothing is
       drawn.

   x11_wm repaint-time X Y WIDTH HEIGHT
       Covers that patch of the screen with a window of its own, uncovers it,
       and prints how many milliseconds the window below took to draw the
       patch again, as a user who moves another window away waits for it.
       The program's windows have no background of their own, so the X
       server leaves the cover's colour there until the program paints. */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_MOTIF_WM_HINTS"
};

static int internAtoms (Display* display)
{
    for (size_t i = 0; i < sizeof (windowManagerAtoms) / sizeof (windowManagerAtoms[0]); ++i)
        if (XInternAtom (display, windowManagerAtoms[i], False) == None)
            return 1;

    XSync (display, False);
    return 0;
}

static int closeWindow (Display* display, const char* windowId)
{
    const Window window = (Window) strtoul (windowId, NULL, 0);

    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const Status sent = XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    return sent != 0 ? 0 : 1;
}

static int exposeWindow (Display* display, const char* windowId)
{
    const Window window = (Window) strtoul (windowId, NULL, 0);
    XClearArea (display, window, 0, 0, 0, 0, True);
    XSync (display, False);
    return 0;
}

static int frameWindow (Display* display, char** arguments)
{
    const Window window = (Window) strtoul (arguments[0], NULL, 0);
    long edges[4];

    for (int i = 0; i < 4; ++i)
        edges[i] = strtol (arguments[i + 1], NULL, 10);

    XWindowAttributes attributes;

    if (! XGetWindowAttributes (display, window, &attributes))
        return fprintf (stderr, "no window %s\n", arguments[0]), 1;

    XChangeProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                     PropModeReplace, (const unsigned char*) edges, 4);
    XMoveWindow (display, window, attributes.x + (int) edges[0], attributes.y + (int) edges[2]);
    XSync (display, False);
    return 0;
}

static double millisecondsNow (void)
{
    struct timespec now;
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

static unsigned long pixelAt (Display* display, int x, int y)
{
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != NULL ? XGetPixel (image, 0, 0) : 0;

    if (image != NULL)
        XDestroyImage (image);

    return pixel;
}

static int repaintTime (Display* display, char** patch)
{
    const int x = atoi (patch[0]), y = atoi (patch[1]);
    const unsigned int width = (unsigned int) atoi (patch[2]), height = (unsigned int) atoi (patch[3]);
    const unsigned long cover = 0xff00ff;

    XSetWindowAttributes attributes;
    memset (&attributes, 0, sizeof (attributes));
    attributes.override_redirect = True;
    attributes.background_pixel = cover;
    const Window window = XCreateWindow (display, DefaultRootWindow (display), x, y, width, height, 0,
                                         CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised (display, window);
    XSync (display, False);

    const int centreX = x + (int) width / 2, centreY = y + (int) height / 2;
    const double coverDeadline = millisecondsNow() + 5000.0;

    while (pixelAt (display, centreX, centreY) != cover)
        if (millisecondsNow() > coverDeadline)
            return fprintf (stderr, "the cover never showed\n"), 1;

    XUnmapWindow (display, window);
    XSync (display, False);
    const double uncovered = millisecondsNow();

    while (pixelAt (display, centreX, centreY) == cover)
    {
        if (millisecondsNow() - uncovered > 30000.0)
            return fprintf (stderr, "the patch was not drawn again within 30 s\n"), 1;

        struct timespec pause = { 0, 500000 };
        nanosleep (&pause, NULL);
    }

    printf ("%.1f\n", millisecondsNow() - uncovered);
    XDestroyWindow (display, window);
    return 0;
}

int main (int argc, char** argv)
{
    const int isIntern = argc == 2 && strcmp (argv[1], "intern-atoms") == 0;
    const int isClose = argc == 3 && strcmp (argv[1], "close") == 0;
    const int isExpose = argc == 3 && strcmp (argv[1], "expose") == 0;
    const int isFrame = argc == 7 && strcmp (argv[1], "frame") == 0;
    const int isRepaintTime = argc == 6 && strcmp (argv[1], "repaint-time") == 0;

    if (! isIntern && ! isClose && ! isExpose && ! isFrame && ! isRepaintTime)
    {
        fprintf (stderr, "usage: %s intern-atoms | close WINDOW_ID | expose WINDOW_ID"
                         " | frame WINDOW_ID LEFT RIGHT TOP BOTTOM | repaint-time X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "cannot open the display\n");
        return 1;
    }

    const int result = isIntern      ? internAtoms (display)
                     : isClose       ? closeWindow (display, argv[2])
                     : isFrame       ? frameWindow (display, argv + 2)
                     : isRepaintTime ? repaintTime (display, argv + 2)
                                     : exposeWindow (display, argv[2]);
    XCloseDisplay (display);
    return result;
}
