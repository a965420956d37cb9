/*
 * Edits the undoable state in place and keeps each slot's name in step with its recorded source,
 * which later decides whether a swap may rewrite the name. Indexes are used unchecked, so callers
 * must pass valid ones.
 */
#include "EditorState.h"

namespace Vesk
{

void clearSlot (EditorState& state, int index)
{
    auto& slot = state.bank.slots[(size_t) index];
    slot = {};
    slot.name = defaultSlotName (index + 1);
    state.nameSources[(size_t) index] = NameSource::standard;
}

void swapSlots (EditorState& state, int indexA, int indexB)
{
    std::swap (state.bank.slots[(size_t) indexA], state.bank.slots[(size_t) indexB]);
    std::swap (state.nameSources[(size_t) indexA], state.nameSources[(size_t) indexB]);

    // Runs after both swaps and so tests the sources in their new places: a default name moved
    // from index 2 to 5 becomes defaultSlotName (6), while file and user names travel unchanged.
    for (auto index : { indexA, indexB })
        if (state.nameSources[(size_t) index] == NameSource::standard)
            state.bank.slots[(size_t) index].name = defaultSlotName (index + 1);
}

void placeSample (EditorState& state, int index, std::shared_ptr<const LoadedSample> sample)
{
    // Edits are frames and levels of the sample they were made on.
    auto& slot = state.bank.slots[(size_t) index];
    // Read before the next line moves the pointer away.
    slot.name = sample->derivedName;
    slot.sample = std::move (sample);
    slot.edits = {};
    state.nameSources[(size_t) index] = NameSource::file;
}

void renameSlot (EditorState& state, int index, const juce::String& name)
{
    state.bank.slots[(size_t) index].name = name;
    state.nameSources[(size_t) index] = NameSource::user;
}

} // namespace Vesk
