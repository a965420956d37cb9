#pragma once

#include "Bank.h"
#include "NameSource.h"

namespace Vesk
{

/** Everything of the bank editor that undo brings back: the bank as the
    editor shows it and where each name came from. Samples are shared, never
    copied. */
struct EditorState
{
    Bank bank;
    std::array<NameSource, ModuleFormat::numChannels> nameSources {};

    bool operator== (const EditorState& other) const
    {
        return bank == other.bank && nameSources == other.nameSources;
    }

    bool operator!= (const EditorState& other) const    { return ! operator== (other); }
};

/** Empties slot index (0 to 7) as it is at start-up: no sample, its default name. */
void clearSlot (EditorState& state, int index);

/** Swaps two slots' samples (with their gains) and names. A default name
    stays a default name: it becomes the new channel's. */
void swapSlots (EditorState& state, int indexA, int indexB);

/** Puts a freshly loaded sample into slot index, named after its file and unedited. */
void placeSample (EditorState& state, int index, std::shared_ptr<const LoadedSample> sample);

/** Gives slot index the name the user typed. */
void renameSlot (EditorState& state, int index, const juce::String& name);

} // namespace Vesk
