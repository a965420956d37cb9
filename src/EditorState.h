#pragma once

#include "Bank.h"

#include <juce_graphics/juce_graphics.h>

namespace Vesk
{

/** Everything of the bank editor that undo brings back: the bank as the
    editor shows it, and the colour of each sample name, which tells a slot's
    default name (light, as at start-up) from one that a sample brought or the
    user typed. Samples are shared, never copied. */
struct EditorState
{
    Bank bank;
    std::array<juce::Colour, ModuleFormat::numChannels> nameColours;

    bool operator== (const EditorState& other) const
    {
        return bank == other.bank && nameColours == other.nameColours;
    }

    bool operator!= (const EditorState& other) const    { return ! operator== (other); }
};

/** The colours of a slot's name: its default one, untouched, and any other. */
namespace NameColours
{
    juce::Colour untouched();
    juce::Colour given();
}

/** Empties slot index (0 to 7) as it is at start-up: no sample, its default name. */
void clearSlot (EditorState& state, int index);

/** Swaps two slots' samples (with their gains) and names. A default name,
    untouched, stays a default name: it becomes the new channel's. */
void swapSlots (EditorState& state, int indexA, int indexB);

} // namespace Vesk
