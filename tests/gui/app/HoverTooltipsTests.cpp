#include "gui/app/HoverTooltips.h"

#include "MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
    struct Widget : juce::Component, juce::SettableTooltipClient {};

    /** Whether a juce::TooltipWindow is anywhere: while one exists, JUCE polls the pointer. */
    bool anyTooltipWindow (juce::Component& area)
    {
        for (auto* child : area.getChildren())
            if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                return true;

        return false;
    }
}

TEST (HoverTooltips, AWidgetsTipShowsOnceThePointerRestsAndGoesWithAMoveOrAnExit)
{
    juce::Component area;
    Widget widget, untipped;
    area.setSize (200, 100);
    widget.setBounds (10, 10, 50, 20);
    widget.setTooltip ("Play");
    untipped.setBounds (100, 10, 50, 20);
    area.addAndMakeVisible (widget);
    area.addAndMakeVisible (untipped);

    Vesk::HoverTooltips tooltips (area);
    EXPECT_FALSE (tooltips.isWaitingToShow()) << "the pointer has not come yet";

    tooltips.mouseEnter (MouseEvents::hoveringAt (widget, { 5.0f, 5.0f }));
    EXPECT_TRUE (tooltips.isWaitingToShow());
    EXPECT_TRUE (tooltips.getTipShown().isEmpty()) << "shown before the pointer rested";

    tooltips.timerCallback();
    EXPECT_EQ (tooltips.getTipShown(), "Play");
    EXPECT_FALSE (tooltips.isWaitingToShow()) << "a resting pointer must wake nothing";
    EXPECT_FALSE (anyTooltipWindow (area));

    // A click hides it, and it does not come back over the widget clicked.
    tooltips.mouseDown (MouseEvents::hoveringAt (widget, { 5.0f, 5.0f }));
    EXPECT_TRUE (tooltips.getTipShown().isEmpty());
    tooltips.mouseMove (MouseEvents::hoveringAt (widget, { 6.0f, 5.0f }));
    EXPECT_FALSE (tooltips.isWaitingToShow()) << "the tip of the widget just clicked came back";

    // Over a widget without a tip nothing waits.
    tooltips.mouseMove (MouseEvents::hoveringAt (untipped, { 5.0f, 5.0f }));
    EXPECT_FALSE (tooltips.isWaitingToShow());
    EXPECT_TRUE (tooltips.getTipShown().isEmpty());

    // From the widget back onto the area around it: still over the area, still waiting.
    tooltips.mouseEnter (MouseEvents::hoveringAt (widget, { 5.0f, 5.0f }));
    tooltips.mouseExit (MouseEvents::hoveringAt (widget, { -5.0f, 5.0f }));
    EXPECT_TRUE (tooltips.isWaitingToShow());

    // Out of the area altogether: nothing waits, nothing shows.
    tooltips.mouseExit (MouseEvents::hoveringAt (widget, { -20.0f, 5.0f }));
    EXPECT_FALSE (tooltips.isWaitingToShow());
    EXPECT_TRUE (tooltips.getTipShown().isEmpty());
}
