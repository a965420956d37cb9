/*
 * Opaque colours written as 0xAARRGGBB, shared by the look-and-feel classes and by views that
 * paint or style their own controls.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's fixed palette. */
namespace TolvaColours
{
    const juce::Colour black       { 0xff000000 };
    const juce::Colour blue        { 0xff00adef };
    const juce::Colour dark_text   { 0xff1f2328 };
    const juce::Colour light_text  { 0xff656d76 };
    const juce::Colour border      { 0xffcfd7df };
    const juce::Colour background  { 0xfff5f8f9 };
    const juce::Colour warning     { 0xffff0000 };
}
