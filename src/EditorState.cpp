/*
 * Edits an EditorState slot by slot, without touching the editor itself, and reads a name's colour
 * as the mark that tells a default name from a given one.
 */
#include "EditorState.h"

#include "TolvaColours.h"

namespace Vesk
{

juce::Colour NameColours::untouched()   { return TolvaColours::border; }
juce::Colour NameColours::given()       { return TolvaColours::light_text; }

void clearSlot (EditorState& state, int index)
{
    state.bank.slots[(size_t) index] = { nullptr, defaultSlotName (index + 1) };
    state.nameColours[(size_t) index] = NameColours::untouched();
}

void swapSlots (EditorState& state, int indexA, int indexB)
{
    std::swap (state.bank.slots[(size_t) indexA], state.bank.slots[(size_t) indexB]);
    std::swap (state.nameColours[(size_t) indexA], state.nameColours[(size_t) indexB]);

    // Runs after both swaps, so the colours tested have already moved: an untouched name going
    // from slot 0 to slot 3 becomes channel 4's default.
    for (auto index : { indexA, indexB })
        if (state.nameColours[(size_t) index] == NameColours::untouched())
            state.bank.slots[(size_t) index].name = defaultSlotName (index + 1);
}

} // namespace Vesk
