#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The tooltips of an area's widgets, shown by a juce::TooltipWindow inside
    the area that exists only while the pointer is over it. For as long as a
    TooltipWindow exists, JUCE asks X where the pointer is ten times a second
    and wakes the tooltip's own timer eight times a second, wherever the
    pointer is: an idle window whose pointer is elsewhere need not pay for
    that. Message thread. */
class HoverTooltips : public juce::MouseListener
{
public:
    /** Tooltips appear after the pointer has rested this long. */
    static constexpr int delayMs = 700;

    explicit HoverTooltips (juce::Component& area);
    ~HoverTooltips() override;

    /** Whether the tooltip window exists now. */
    bool isShowingTips() const noexcept     { return window != nullptr; }

    /** The pointer entered the area or one of its widgets. */
    void mouseEnter (const juce::MouseEvent&) override;

    /** The pointer left one of the area's widgets: the tooltips go once it is outside the area. */
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Component& area;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};

} // namespace Vesk
