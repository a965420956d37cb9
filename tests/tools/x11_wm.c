/* The things of a desktop that the tests need beside the window manager
   (openbox) that each virtual screen runs, and a few a manager does, for a
   screen without one.

   x11_wm intern-atoms
       Creates the window-manager atoms. JUCE only looks these atoms up (it
       never creates them), so without a window manager it cannot announce
       WM_DELETE_WINDOW and would ignore a close request. The X server must
       keep them: run it with -noreset.

   x11_wm close WINDOW_ID
       Asks a top-level window to close as a window manager does: a
       WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.

   x11_wm panel LEFT RIGHT TOP BOTTOM
       Stands on the screen as a desktop's panel does until it is killed: a
       dock window that reserves those edges (_NET_WM_STRUT_PARTIAL), which
       the window manager takes off the work area it names.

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
#include <unistd.h>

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

static int panel (Display* display, char** arguments)
{
    /* _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then each edge's extent
       along it (left and right: y from and to; top and bottom: x from and to). */
    const Screen* screen = DefaultScreenOfDisplay (display);
    const long width = WidthOfScreen (screen), height = HeightOfScreen (screen);
    long struts[12] = { 0 };

    for (int i = 0; i < 4; ++i)
        struts[i] = strtol (arguments[i], NULL, 10);

    struts[5] = struts[7] = height - 1;
    struts[9] = struts[11] = width - 1;

    /* One pixel in the corner: the edges reserved are what counts, and a
       dock stays above every window, where a larger one would hide them. */
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), (int) width - 1, (int) height - 1, 1, 1, 0, 0, 0);
    const Atom dock = XInternAtom (display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                     PropModeReplace, (const unsigned char*) &dock, 1);
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                     PropModeReplace, (const unsigned char*) struts, 12);
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                     PropModeReplace, (const unsigned char*) struts, 4);
    XMapWindow (display, window);
    XSync (display, False);

    for (;;)
        pause();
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
    const int isPanel = argc == 6 && strcmp (argv[1], "panel") == 0;
    const int isRepaintTime = argc == 6 && strcmp (argv[1], "repaint-time") == 0;

    if (! isIntern && ! isClose && ! isExpose && ! isPanel && ! isRepaintTime)
    {
        fprintf (stderr, "usage: %s intern-atoms | close WINDOW_ID | expose WINDOW_ID"
                         " | panel LEFT RIGHT TOP BOTTOM | repaint-time X Y WIDTH HEIGHT\n", argv[0]);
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
                     : isPanel       ? panel (display, argv + 2)
                     : isRepaintTime ? repaintTime (display, argv + 2)
                                     : exposeWindow (display, argv[2]);
    XCloseDisplay (display);
    return result;
}
