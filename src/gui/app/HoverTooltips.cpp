#include "gui/app/HoverTooltips.h"

namespace Vesk
{

HoverTooltips::HoverTooltips (juce::Component& areaToWatch) : area (areaToWatch)
{
    area.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    area.removeMouseListener (this);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window != nullptr)
        return;

    window = std::make_unique<juce::TooltipWindow> (nullptr, delayMs);
    area.addAndMakeVisible (*window);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one widget to the next leaves the first: only a pointer outside the area has left.
    if (area.getLocalBounds().contains (e.getEventRelativeTo (&area).getPosition()))
        return;

    window.reset();
}

} // namespace Vesk
