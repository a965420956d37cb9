#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events made up for a component, for tests that call its mouse
    callbacks directly. */
namespace MouseEvents
{
    /** The pointer at position in the component, pressed at downAt with the
        buttons and keys of mods (the left button unless said), the clicks'
        count as a double-click counts them. */
    inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt,
                                int clicks = 1,
                                juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                 &component, &component, now, downAt, now, clicks, position != downAt };
    }

    /** The pointer resting at position, no button pressed. */
    inline juce::MouseEvent hoveringAt (juce::Component& component, juce::Point<float> position)
    {
        return at (component, position, position, 0, {});
    }
}
