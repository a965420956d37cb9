#include "gui/app/WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace Vesk
{

namespace
{
    juce::Image drawIcon (const juce::Drawable& artwork, int size)
    {
        juce::Image icon (juce::Image::ARGB, size, size, true);
        juce::Graphics g (icon);
        artwork.drawWithin (g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return icon;
    }

    /** _NET_WM_ICON's layout: for each image its width and height, then its
        pixels row by row as unpremultiplied ARGB, each in a C long. */
    void appendIcon (std::vector<unsigned long>& data, const juce::Image& icon)
    {
        data.push_back ((unsigned long) icon.getWidth());
        data.push_back ((unsigned long) icon.getHeight());

        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
                data.push_back ((unsigned long) icon.getPixelAt (x, y).getARGB());
    }
}

void setWindowIcons (juce::ComponentPeer& window, const juce::Drawable& artwork)
{
    std::vector<unsigned long> data;

    for (const auto size : windowIconSizes)
        appendIcon (data, drawIcon (artwork, size));

    // A connection of our own: any client may set a window's properties.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto handle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();
    XChangeProperty (display, handle, XInternAtom (display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (data.data()), (int) data.size());
    XCloseDisplay (display);
}

} // namespace Vesk
