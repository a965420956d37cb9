#include "gui/app/HoverTooltips.h"

#include "MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    juce::TooltipWindow* tooltipWindowIn (juce::Component& area)
    {
        for (auto* child : area.getChildren())
            if (auto* window = dynamic_cast<juce::TooltipWindow*> (child))
                return window;

        return nullptr;
    }
}

TEST (HoverTooltips, ExistOnlyWhileThePointerIsOverTheArea)
{
    juce::Component area, widget;
    area.setSize (200, 100);
    widget.setBounds (10, 10, 50, 20);
    area.addAndMakeVisible (widget);

    Vesk::HoverTooltips tooltips (area);
    EXPECT_FALSE (tooltips.isShowingTips()) << "the pointer has not come yet";
    EXPECT_EQ (tooltipWindowIn (area), nullptr);

    tooltips.mouseEnter (MouseEvents::hoveringAt (widget, { 5.0f, 5.0f }));
    ASSERT_TRUE (tooltips.isShowingTips());
    ASSERT_NE (tooltipWindowIn (area), nullptr) << "shown inside the area, as the editor's always were";

    // From the widget back onto the area around it: still over the area.
    tooltips.mouseExit (MouseEvents::hoveringAt (widget, { -5.0f, 5.0f }));
    EXPECT_TRUE (tooltips.isShowingTips());

    // Out of the area altogether, from the widget or from the area.
    tooltips.mouseExit (MouseEvents::hoveringAt (widget, { -20.0f, 5.0f }));
    EXPECT_FALSE (tooltips.isShowingTips());
    EXPECT_EQ (tooltipWindowIn (area), nullptr);

    tooltips.mouseEnter (MouseEvents::hoveringAt (area, { 100.0f, 50.0f }));
    tooltips.mouseExit (MouseEvents::hoveringAt (area, { 100.0f, 150.0f }));
    EXPECT_FALSE (tooltips.isShowingTips());
}
