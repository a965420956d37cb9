#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The tooltips of an area's widgets, shown inside the area once the pointer
    has rested over a widget, drawn as JUCE's tooltips are.

    Not a juce::TooltipWindow: for as long as one exists, JUCE asks X where
    the pointer is ten to fifty times a second and wakes the tooltip's own
    timer eight times a second, wherever the pointer rests. Here the area's
    own mouse events drive a one-shot timer, so a window whose pointer rests,
    over the area or elsewhere, wakes for nothing. Message thread. */
class HoverTooltips : public juce::MouseListener,
                      private juce::Timer
{
public:
    /** Tooltips appear after the pointer has rested this long. */
    static constexpr int delayMs = 700;

    explicit HoverTooltips (juce::Component& area);
    ~HoverTooltips() override;

    /** The tip shown now, or empty. */
    juce::String getTipShown() const;

    /** Whether a tip will show if the pointer goes on resting. */
    bool isWaitingToShow() const            { return isTimerRunning(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The pointer left one of the area's widgets: only a pointer outside the area has left it. */
    void mouseExit (const juce::MouseEvent&) override;

    /** The pointer has rested: its widget's tip shows. */
    void timerCallback() override;

private:
    class Tip;

    juce::Component& area;
    std::unique_ptr<Tip> tip;
    juce::Component::SafePointer<juce::Component> underPointer;
    juce::Point<int> pointerInArea;
    juce::Component::SafePointer<juce::Component> dismissedOwner;

    void restAt (const juce::MouseEvent&);
    void dismiss();
    void hide();

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};

} // namespace Vesk
