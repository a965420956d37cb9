#include "gui/app/DesktopScale.h"

#include <X11/Xlib.h>

namespace Vesk
{

namespace
{
    constexpr double smallestScale = 0.5, largestScale = 4.0;

    std::optional<double> usableScale (double scale)
    {
        if (scale >= smallestScale && scale <= largestScale)
            return scale;

        return std::nullopt;
    }

    std::optional<double> scaleIn (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
            return std::nullopt;

        return usableScale (trimmed.getDoubleValue());
    }

    /** Xft.dpi from the resources a desktop puts on the root window (what xrdb sets). */
    std::optional<double> xftDpiIn (const juce::String& resources)
    {
        for (const auto& line : juce::StringArray::fromLines (resources))
            if (line.trim().startsWith ("Xft.dpi:"))
                if (const auto value = line.fromFirstOccurrenceOf (":", false, false).trim(); value.containsOnly ("0123456789."))
                    return value.getDoubleValue();

        return std::nullopt;
    }
}

double desktopScale (const ScaleSettings& settings)
{
    if (const auto own = scaleIn (settings.tolvaScale))
        return *own;

    if (settings.xftDpi)
        if (const auto fromDpi = usableScale (*settings.xftDpi / 96.0))
            return *fromDpi;

    if (const auto gdk = scaleIn (settings.gdkScale))
        return *gdk;

    return 1.0;
}

double scaleToFit (double desiredScale, juce::Rectangle<int> workArea, juce::Rectangle<int> windowAtOneX)
{
    if (workArea.isEmpty() || windowAtOneX.isEmpty())
        return desiredScale;

    const auto fitting = juce::jmin ((double) workArea.getWidth() / windowAtOneX.getWidth(),
                                     (double) workArea.getHeight() / windowAtOneX.getHeight());
    return juce::jlimit (juce::jmin (smallestScale, desiredScale), desiredScale, fitting);
}

ScaleSettings readScaleSettings()
{
    ScaleSettings settings;
    settings.tolvaScale = juce::SystemStats::getEnvironmentVariable ("TOLVA_SCALE", {});
    settings.gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});

    if (auto* display = XOpenDisplay (nullptr))
    {
        if (const auto* resources = XResourceManagerString (display))
            settings.xftDpi = xftDpiIn (juce::String::fromUTF8 (resources));

        XCloseDisplay (display);
    }

    return settings;
}

} // namespace Vesk
