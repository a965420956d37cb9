/*
 * Gives sliders, toggles and labels the shared appearance of the editing views. The colours are
 * set on each control itself, where JUCE looks before it asks the look-and-feel, so they win over
 * the program's defaults.
 */
#include "gui/look/EditControls.h"

#include "gui/look/TolvaColours.h"
#include "gui/look/TolvaLookAndFeel.h"

namespace Vesk
{

// The value box takes 80 by 24 pixels on the right, out of the slider's own bounds, and can be
// typed in.
void styleEditSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 24);
    slider.setColour (juce::Slider::thumbColourId, TolvaColours::blue);
    slider.setColour (juce::Slider::trackColourId, TolvaColours::border);
    slider.setColour (juce::Slider::backgroundColourId, TolvaColours::background);
    slider.setColour (juce::Slider::textBoxTextColourId, TolvaColours::dark_text);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::white);
    slider.setColour (juce::Slider::textBoxOutlineColourId, TolvaColours::border);
}

void styleEditToggle (juce::ToggleButton& toggle)
{
    toggle.setColour (juce::ToggleButton::textColourId, TolvaColours::dark_text);
    toggle.setColour (juce::ToggleButton::tickColourId, TolvaColours::blue);
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, TolvaColours::light_text);
}

// Overrides the lighter label text that TolvaLookAndFeel sets.
void styleEditLabel (juce::Label& label)
{
    label.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (13.0f));
    label.setColour (juce::Label::textColourId, TolvaColours::dark_text);
}

} // namespace Vesk
