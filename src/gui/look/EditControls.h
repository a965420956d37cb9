#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The colours of the edit and slicing views' controls, which the program's
    look leaves to each control. */
void styleEditSlider (juce::Slider& slider);
void styleEditToggle (juce::ToggleButton& toggle);

/** The views' captions and readouts: the program's font at 13 points. */
void styleEditLabel (juce::Label& label);

} // namespace Vesk
