/*
 * Changes an EditorState in place and converts it from and to a session. A slot is spread over
 * three arrays with a common index, bank.slots, nameSources and missingSources, so a change to one
 * usually has to be matched in the others. stateOf notes the entries whose source gave no sample,
 * clearing or filling a slot drops its entry, and sessionOf writes back those that are left.
 */
#include "gui/model/EditorState.h"

namespace Vesk
{

namespace
{
    /** A missing source's entry, written back as it was read but for a name given since. */
    SessionSlot withName (SessionSlot entry, const juce::String& name, NameSource nameFrom)
    {
        if (entry.name == name && entry.nameFrom == nameFrom)
            return entry;

        entry.name = name;
        entry.nameFrom = nameFrom;

        if (auto* object = entry.entryAsRead.getDynamicObject())
        {
            // A juce::var shares its DynamicObject, so the copied entry still points at the object
            // that the state holds. Setting the name on a clone keeps it out of that state.
            entry.entryAsRead = object->clone().get();
            entry.entryAsRead.getDynamicObject()->setProperty ("name", name);
            entry.entryAsRead.getDynamicObject()->setProperty ("name_from", nameOf (nameFrom));
        }

        return entry;
    }
}

void clearSlot (EditorState& state, int index)
{
    auto& slot = state.bank.slots[(size_t) index];
    slot = {};
    slot.name = defaultSlotName (index + 1);
    state.nameSources[(size_t) index] = NameSource::standard;
    state.missingSources[(size_t) index].reset();
}

void swapSlots (EditorState& state, int indexA, int indexB)
{
    std::swap (state.bank.slots[(size_t) indexA], state.bank.slots[(size_t) indexB]);
    std::swap (state.nameSources[(size_t) indexA], state.nameSources[(size_t) indexB]);
    std::swap (state.missingSources[(size_t) indexA], state.missingSources[(size_t) indexB]);

    // Default names follow the position: after swapping 0 and 3, a default name arriving at index
    // 0 becomes defaultSlotName (1). Other names travel with their samples.
    for (auto index : { indexA, indexB })
        if (state.nameSources[(size_t) index] == NameSource::standard)
            state.bank.slots[(size_t) index].name = defaultSlotName (index + 1);
}

void placeSample (EditorState& state, int index, std::shared_ptr<const LoadedSample> sample)
{
    // Edits are frames and levels of the sample they were made on.
    auto& slot = state.bank.slots[(size_t) index];
    // Read before the move below empties the pointer; sample must not be null.
    slot.name = sample->derivedName;
    slot.sample = std::move (sample);
    slot.edits = {};
    state.nameSources[(size_t) index] = NameSource::file;
    state.missingSources[(size_t) index].reset();
}

void placeSlices (EditorState& state, int index, const std::vector<SampleEdits>& slices)
{
    placeSlices (state.bank, index, slices);
    const auto nameFrom = state.nameSources[(size_t) index];

    // Slices beyond the last slot are left out: with 8 slots, index 6 and 4 slices, only 6 and 7
    // change.
    for (auto slot = (size_t) index; slot < (size_t) index + slices.size() && slot < state.nameSources.size(); ++slot)
    {
        state.nameSources[slot] = nameFrom;
        state.missingSources[slot].reset();
    }
}

void renameSlot (EditorState& state, int index, const juce::String& name)
{
    // A missing source's entry stays in place; sessionOf gives it the new name.
    state.bank.slots[(size_t) index].name = name;
    state.nameSources[(size_t) index] = NameSource::user;
}

EditorState stateOf (const Session& session, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples)
{
    EditorState state;
    state.bank = bankOf (session, samples);

    for (size_t i = 0; i < session.slots.size(); ++i)
    {
        const auto& slot = session.slots[i];
        state.nameSources[i] = slot.nameFrom;

        // A slot without a source is merely empty, not missing.
        if (slot.source && samples[i] == nullptr)
            state.missingSources[i] = slot;
    }

    return state;
}

Session sessionOf (const EditorState& state, const ConversionOptions& conversion)
{
    auto session = sessionOf (state.bank, conversion, state.nameSources);

    for (size_t i = 0; i < session.slots.size(); ++i)
        if (const auto& missing = state.missingSources[i])
            session.slots[i] = withName (*missing, session.slots[i].name, session.slots[i].nameFrom);

    return session;
}

} // namespace Vesk
