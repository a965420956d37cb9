#include "gui/app/HoverTooltips.h"

namespace Vesk
{

namespace
{
    /** The widget, or the nearest of its parents inside the area, that has a tooltip. */
    juce::Component* tooltipOwnerOf (juce::Component* component, const juce::Component& area)
    {
        for (; component != nullptr; component = component->getParentComponent())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*> (component); client != nullptr && client->getTooltip().isNotEmpty())
                return component;

            if (component == &area)
                break;
        }

        return nullptr;
    }
}

/** A tip as JUCE's tooltip window draws it, which the pointer passes through. */
class HoverTooltips::Tip : public juce::Component
{
public:
    explicit Tip (const juce::String& textToShow) : text (textToShow)
    {
        setOpaque (true);
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    const juce::String text;

    void paint (juce::Graphics& g) override
    {
        getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight());
    }
};

HoverTooltips::HoverTooltips (juce::Component& areaToWatch) : area (areaToWatch)
{
    area.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    area.removeMouseListener (this);
}

juce::String HoverTooltips::getTipShown() const
{
    return tip != nullptr ? tip->text : juce::String();
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)  { restAt (e); }
void HoverTooltips::mouseMove (const juce::MouseEvent& e)   { restAt (e); }
void HoverTooltips::mouseDown (const juce::MouseEvent& e)
{
    underPointer = e.eventComponent;
    dismiss();
}

void HoverTooltips::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    dismiss();
}

void HoverTooltips::dismiss()
{
    // As with JUCE's tooltips, a widget clicked shows no tip until the pointer goes to another.
    stopTimer();
    hide();
    dismissedOwner = tooltipOwnerOf (underPointer.getComponent(), area);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one widget to the next leaves the first: only a pointer outside the area has left.
    if (area.getLocalBounds().contains (e.getEventRelativeTo (&area).getPosition()))
        return;

    stopTimer();
    hide();
}

void HoverTooltips::restAt (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (&area).getPosition();

    // A tip stays while the pointer stays on it; any move starts the wait again.
    if (tip != nullptr && position == pointerInArea && e.eventComponent == underPointer)
        return;

    hide();
    underPointer = e.eventComponent;
    pointerInArea = position;

    auto* owner = tooltipOwnerOf (e.eventComponent, area);

    if (owner != dismissedOwner)
        dismissedOwner = nullptr;

    if (owner != nullptr && dismissedOwner == nullptr)
        startTimer (delayMs);
    else
        stopTimer();
}

void HoverTooltips::timerCallback()
{
    stopTimer();

    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || area.isCurrentlyBlockedByAnotherModalComponent())
        return;

    auto* owner = dynamic_cast<juce::TooltipClient*> (tooltipOwnerOf (underPointer.getComponent(), area));
    const auto text = owner != nullptr ? owner->getTooltip() : juce::String();

    if (text.isEmpty())
        return;

    tip = std::make_unique<Tip> (text);
    area.addChildComponent (*tip);
    tip->setBounds (area.getLookAndFeel().getTooltipBounds (text, pointerInArea, area.getLocalBounds()));
    tip->setVisible (true);
}

void HoverTooltips::hide()
{
    tip.reset();
}

} // namespace Vesk
