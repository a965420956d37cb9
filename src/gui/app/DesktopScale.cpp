/*
 * Works out how large the program is drawn on an X11 desktop and keeps its window within the
 * usable screen. readScaleSettings collects the possible sources, desktopScale picks the first
 * usable one, and scaleToFit lowers it where window and frame would not fit the area from
 * screenWorkArea. scaleDesktopToFit runs this chain and sets JUCE's global factor. The functions
 * that query X open a connection of their own, close it again, and leave their result empty where
 * the desktop tells them nothing.
 */
#include "gui/app/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Vesk
{

namespace
{
    constexpr double smallestScale = 0.5, largestScale = 4.0;

    // A value out of range counts as not given instead of being clamped, so 5 yields nothing
    // rather than 4 and desktopScale moves on to its next source.
    std::optional<double> usableScale (double scale)
    {
        if (scale >= smallestScale && scale <= largestScale)
            return scale;

        return std::nullopt;
    }

    std::optional<double> scaleIn (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // getDoubleValue would read the leading number of a text such as "2x" and ignore the rest,
        // so the characters are checked first.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
            return std::nullopt;

        return usableScale (trimmed.getDoubleValue());
    }

    /** Xft.dpi from the resources a desktop puts on the root window (what xrdb sets). */
    std::optional<double> xftDpiIn (const juce::String& resources)
    {
        // A line whose value has other characters is passed over and the search goes on. An empty
        // value gets through as 0, which desktopScale then refuses as out of range.
        for (const auto& line : juce::StringArray::fromLines (resources))
            if (line.trim().startsWith ("Xft.dpi:"))
                if (const auto value = line.fromFirstOccurrenceOf (":", false, false).trim(); value.containsOnly ("0123456789."))
                    return value.getDoubleValue();

        return std::nullopt;
    }

    /** A window's property of 32-bit numbers (Xlib hands them over as longs); empty where it has none. */
    std::vector<long> cardinalsOf (Display* display, Window window, const char* name)
    {
        // True looks the name up without creating it: if the atom does not exist, no window can
        // have such a property.
        const auto property = XInternAtom (display, name, True);

        if (property == None)
            return {};

        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;

        if (XGetWindowProperty (display, window, property, 0, 1024, False, XA_CARDINAL,
                                &type, &format, &count, &remaining, &data) == Success && data != nullptr)
        {
            // On a type mismatch Xlib still reports success, with the actual type and no items, so
            // both type and format are checked before the data is read. The buffer is freed either
            // way.
            if (type == XA_CARDINAL && format == 32)
            {
                const auto* numbers = reinterpret_cast<const long*> (data);
                values.assign (numbers, numbers + count);
            }

            XFree (data);
        }

        return values;
    }
}

double desktopScale (const ScaleSettings& settings)
{
    if (const auto own = scaleIn (settings.tolvaScale))
        return *own;

    // 96 dpi is scale 1, so 144 gives 1.5. A dpi of 30 gives 0.3125, which is refused, and
    // gdkScale is tried next.
    if (settings.xftDpi)
        if (const auto fromDpi = usableScale (*settings.xftDpi / 96.0))
            return *fromDpi;

    if (const auto gdk = scaleIn (settings.gdkScale))
        return *gdk;

    return 1.0;
}

double scaleToFit (double desiredScale, juce::Rectangle<int> workArea, juce::Rectangle<int> windowAtOneX,
                   juce::BorderSize<int> frame)
{
    if (workArea.isEmpty() || windowAtOneX.isEmpty())
        return desiredScale;

    // A 1920 x 1080 area less a 30 pixel title bar leaves 1920 x 1050. A 1000 x 700 window then
    // fits up to the smaller of 1.92 and 1.5, so a desired 2 becomes 1.5 and a desired 1.25 stays.
    const auto room = frame.subtractedFrom (workArea);
    const auto fitting = juce::jmin ((double) room.getWidth() / windowAtOneX.getWidth(),
                                     (double) room.getHeight() / windowAtOneX.getHeight());
    // jlimit needs a lower limit no greater than the upper one, hence the inner jmin. The result
    // does not go below that limit, even if the window then still exceeds the room.
    return juce::jlimit (juce::jmin (smallestScale, desiredScale), desiredScale, fitting);
}

int widestToFit (double scale, juce::Rectangle<int> workArea, juce::BorderSize<int> frame)
{
    if (workArea.isEmpty())
        return std::numeric_limits<int>::max();

    // Rounded down so that the scaled width stays within the room: 1000 pixels at 1.5 give 666, as
    // 667 would need 1000.5.
    return (int) std::floor ((workArea.getWidth() - frame.getLeftAndRight()) / scale);
}

void scaleDesktopToFit (juce::Rectangle<int> windowAtOneX, juce::BorderSize<int> frame)
{
    auto& desktop = juce::Desktop::getInstance();
    // The display's scale already includes the global factor. Dividing it out leaves JUCE's own
    // share, which must not be applied twice: with a share of 2 and a wanted scale of 3, the
    // factor set is 1.5.
    const auto scaledByJuce = currentWindowScale() / desktop.getGlobalScaleFactor();
    const auto scale = scaleToFit (desktopScale (readScaleSettings()), screenWorkArea(), windowAtOneX, frame);
    desktop.setGlobalScaleFactor ((float) (scale / scaledByJuce));
}

double currentWindowScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The result is always above zero, so callers can divide by it.
    return display != nullptr && display->scale > 0.0 ? display->scale : 1.0;
}

juce::Rectangle<int> screenWorkArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    // JUCE gives the work area in its own units, the screen's pixels divided
    // by its scale, and on Linux with the desktop's panels in it.
    auto workArea = display != nullptr ? (display->userArea.toDouble() * currentWindowScale()).toNearestInt() : juce::Rectangle<int>();

    // An empty intersection, as when the desktop publishes no work area, keeps the display's own
    // area.
    if (const auto besidePanels = workArea.getIntersection (readDesktopWorkArea()); ! besidePanels.isEmpty())
        workArea = besidePanels;

    return workArea;
}

ScaleSettings readScaleSettings()
{
    ScaleSettings settings;
    settings.tolvaScale = juce::SystemStats::getEnvironmentVariable ("TOLVA_SCALE", {});
    settings.gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});

    if (auto* display = XOpenDisplay (nullptr))
    {
        // The string belongs to the connection, so it is parsed before the display is closed.
        if (const auto* resources = XResourceManagerString (display))
            settings.xftDpi = xftDpiIn (juce::String::fromUTF8 (resources));

        XCloseDisplay (display);
    }

    return settings;
}

juce::Rectangle<int> readDesktopWorkArea()
{
    juce::Rectangle<int> area;

    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto root = DefaultRootWindow (display);
        const auto current = cardinalsOf (display, root, "_NET_CURRENT_DESKTOP");
        const auto areas = cardinalsOf (display, root, "_NET_WORKAREA");
        // The work areas come as x, y, width and height for each desktop in turn. Desktop 2 starts
        // at entry 8 and needs at least 12 entries; without a current desktop the first is taken.
        const auto first = 4 * (size_t) (current.empty() ? 0 : current.front());

        if (areas.size() >= first + 4)
            area = { (int) areas[first], (int) areas[first + 1], (int) areas[first + 2], (int) areas[first + 3] };

        XCloseDisplay (display);
    }

    return area;
}

// BorderSize takes top, left, bottom, right, which is why the property's entries are picked as 2,
// 0, 3, 1. Unless exactly four numbers arrive, the frame stays zero on all sides.
juce::BorderSize<int> readWindowFrame (const juce::ComponentPeer& peer)
{
    juce::BorderSize<int> frame;

    if (auto* display = XOpenDisplay (nullptr))
    {
        // Left, right, top, bottom.
        if (const auto edges = cardinalsOf (display, (Window) peer.getNativeHandle(), "_NET_FRAME_EXTENTS"); edges.size() == 4)
            frame = { (int) edges[2], (int) edges[0], (int) edges[3], (int) edges[1] };

        XCloseDisplay (display);
    }

    return frame;
}

} // namespace Vesk
