#pragma once

#include "bank/sample/Bank.h"
#include "bank/sample/NameSource.h"
#include "bank/session/Session.h"
#include "bank/slice/Slices.h"

namespace Vesk
{

/** Everything of the bank editor that undo brings back: the bank as the
    editor shows it and where each name came from. Samples are shared, never
    copied. */
struct EditorState
{
    Bank bank;
    std::array<NameSource, ModuleFormat::numChannels> nameSources {};

    /** The session entry of each slot whose source a session named but was
        not found: the slot stays empty and shows it missing, and saving
        writes the entry back as it was. */
    std::array<std::optional<SessionSlot>, ModuleFormat::numChannels> missingSources {};

    bool operator== (const EditorState& other) const
    {
        return bank == other.bank && nameSources == other.nameSources && missingSources == other.missingSources;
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

/** Fills slot index and the slots after it with slices of slot index's
    sample (see placeSlices for a bank); each slice's name comes from where
    the sample's did. */
void placeSlices (EditorState& state, int index, const std::vector<SampleEdits>& slices);

/** Gives slot index the name the user typed. */
void renameSlot (EditorState& state, int index, const juce::String& name);

/** The state that a session holds once its sources are loaded: each
    channel's sample (null for an empty slot or a missing source), its name
    with where that came from, and its edits. */
EditorState stateOf (const Session& session, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples);

/** The session that keeps a state: missing sources as the session named them. */
Session sessionOf (const EditorState& state, const ConversionOptions& conversion);

} // namespace Vesk
