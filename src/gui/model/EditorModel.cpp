/*
 * Holds the bank editor's state and tells listeners what changed in it. Most edits go through
 * change(), which alters a copy, has setState() compare and announce it, then records an undo
 * step; undo and redo come back through the same setState(). Loaded samples and shown edits skip
 * the recording, so that a later one gathers them into a single step. Loads, refusals, the status
 * line and the conversion lie outside the undoable state.
 */
#include "gui/model/EditorModel.h"

namespace Vesk
{

EditorModel::EditorModel (const ConversionOptions& conversion)
    : conversionOptions (conversion),
      history ([this] { return current; },
               [this] (const EditorState& state) { setState (state); })
{
    // Takes the initial state as the one that the first change is compared with.
    history.restart();
}

void EditorModel::setState (const EditorState& state)
{
    // Replaced before any listener is called, so that a listener reading the model sees the new
    // state.
    const auto before = std::exchange (current, state);

    for (int i = 0; i < (int) current.bank.slots.size(); ++i)
        if (before.bank.slots[(size_t) i] != current.bank.slots[(size_t) i]
            || before.nameSources[(size_t) i] != current.nameSources[(size_t) i]
            || before.missingSources[(size_t) i] != current.missingSources[(size_t) i])
        {
            // Whatever changed the slot was its next action after a refusal.
            showSlotRefusal (i, {});
            // Sent just for slots that differ: a state that differs in slot 3 alone gives
            // slotChanged (3) and no other.
            listeners.call ([i] (Listener& l) { l.slotChanged (i); });

            if (before.bank.slots[(size_t) i].edits != current.bank.slots[(size_t) i].edits)
                listeners.call ([i] (Listener& l) { l.slotEditsChanged (i); });
        }

    if (before.bank.numberText != current.bank.numberText || before.bank.name != current.bank.name)
        listeners.call ([] (Listener& l) { l.bankFieldsChanged(); });
}

// The edit runs before this returns, so callers may capture by reference. Recording comes last
// because the history captures the current state. It then applies that same state once more, which
// finds no difference and calls no listener. An edit that leaves the bank equal makes no step.
void EditorModel::change (const juce::String& stepName, const std::function<void (EditorState&)>& edit)
{
    auto state = current;
    edit (state);
    setState (state);
    history.record (stepName);
}

//==============================================================================
void EditorModel::placeLoadedSample (int index, std::shared_ptr<const LoadedSample> sample)
{
    // Makes no undo step: until endPlacement() or another recorded change, the history still holds
    // the state from before the load.
    auto state = current;
    Vesk::placeSample (state, index, std::move (sample));
    setState (state);
}

void EditorModel::endPlacement()
{
    history.record ("Load");
}

void EditorModel::clearSlot (int index)
{
    change ("Clear", [index] (EditorState& state) { Vesk::clearSlot (state, index); });
}

void EditorModel::swapSlots (int indexA, int indexB)
{
    change ("Swap", [=] (EditorState& state) { Vesk::swapSlots (state, indexA, indexB); });
}

void EditorModel::renameSlot (int index, const juce::String& name)
{
    change ("Rename sample", [&] (EditorState& state) { Vesk::renameSlot (state, index, name); });
}

// If this alters nothing but the name's source, the history makes no step, as it compares banks
// alone.
void EditorModel::claimSlotName (int index)
{
    // A name that a file or a bank gave is left as it came until it is changed.
    if (nameSource (index) == NameSource::standard)
        renameSlot (index, slot (index).name);
}

void EditorModel::sliceSlot (int index, const SlicedSlots& slices, int numSlices)
{
    change ("Slice", [&] (EditorState& state) { placeSlices (state, index, slices.edits); });

    if (slices.leftOut > 0)
        showStatus (describeLeftOutSlices (slices.leftOut, numSlices), StatusLine::Tone::neutral);
}

void EditorModel::setSlotEdits (int index, const SampleEdits& edits)
{
    change ("Edit sample", [&] (EditorState& state) { state.bank.slots[(size_t) index].edits = edits; });
}

// For edits still in motion. Three calls here followed by setSlotEdits() make one step, whose undo
// returns to the edits before the first call.
void EditorModel::showSlotEdits (int index, const SampleEdits& edits)
{
    auto state = current;
    state.bank.slots[(size_t) index].edits = edits;
    setState (state);
}

void EditorModel::setBankNumber (const juce::String& numberText)
{
    change ("Renumber bank", [&] (EditorState& state) { state.bank.numberText = numberText; });
}

void EditorModel::setBankName (const juce::String& name)
{
    change ("Rename bank", [&] (EditorState& state) { state.bank.name = name; });
}

void EditorModel::openBank (const BankReadResult& read)
{
    change ("Open bank", [&read] (EditorState& state)
    {
        // Empty slots are copied too, so no sample of the previous bank stays behind.
        for (size_t i = 0; i < state.bank.slots.size(); ++i)
        {
            state.bank.slots[i] = read.bank.slots[i];
            state.nameSources[i] = read.bank.slots[i].sample != nullptr ? NameSource::bank : NameSource::standard;
        }

        // A bank read without a number or a name leaves the editor's own in place.
        if (read.hasNumber)
            state.bank.numberText = read.bank.numberText;

        if (read.hasName)
            state.bank.name = read.bank.name;
    });
}

void EditorModel::openSession (const Session& session, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples)
{
    // Not part of the step: undoing the opened session brings back the former bank but not the
    // former conversion.
    setConversion (session.conversion);
    change ("Open session", [&] (EditorState& state) { state = stateOf (session, samples); });
}

bool EditorModel::undo()    { return history.undo(); }
bool EditorModel::redo()    { return history.redo(); }

//==============================================================================
void EditorModel::showSlotLoading (int index, std::function<double()> progress)
{
    auto& load = slotLoads[(size_t) index];
    load.progress = std::move (progress);

    // Cleared directly, not through showSlotRefusal(), so that listeners get one call for both
    // changes.
    if (load.isLoading())
        load.refusal.clear();

    listeners.call ([index] (Listener& l) { l.slotLoadChanged (index); });
}

void EditorModel::showSlotRefusal (int index, const juce::String& reason)
{
    auto& load = slotLoads[(size_t) index];

    // Spares listeners a call when nothing changes, as when setState() clears a slot that had no
    // refusal.
    if (load.refusal == reason)
        return;

    load.refusal = reason;
    listeners.call ([index] (Listener& l) { l.slotLoadChanged (index); });
}

//==============================================================================
void EditorModel::setConversion (const ConversionOptions& options)
{
    conversionOptions = options;
    listeners.call ([] (Listener& l) { l.conversionChanged(); });
}

//==============================================================================
void EditorModel::showStatusLine (const StatusLine& line)
{
    if (line == statusLine)
        return;

    statusLine = line;
    listeners.call ([] (Listener& l) { l.statusChanged(); });
}

void EditorModel::showStatus (const juce::String& text, StatusLine::Tone tone, const juce::String& tooltip)
{
    showStatusLine ({ text, tone, tooltip.isNotEmpty() ? tooltip : text, false });
}

void EditorModel::showLoadFailure (const juce::String& text)
{
    // An empty text is not marked as a failure, so it just empties the line.
    showStatusLine ({ text, StatusLine::Tone::warning, text, text.isNotEmpty() });
}

void EditorModel::clearLoadFailure()
{
    // Leaves other messages, such as an export's result, standing.
    if (statusLine.isLoadFailure)
        showStatus ({});
}

void EditorModel::showExportProgress (int samplesConverted, int samplesInBank)
{
    // Counts the sample being worked on: 0 of 8 converted reads "1 of 8", and 8 of 8 stays "8 of
    // 8". A bank without samples leaves the line as it is.
    if (samplesInBank > 0)
        showStatus ("Exporting " + juce::String (juce::jmin (samplesConverted + 1, samplesInBank))
                        + " of " + juce::String (samplesInBank) + "...",
                    StatusLine::Tone::neutral);
}

// Success with the standard choices empties the line, which removes the last progress text.
void EditorModel::showExportResult (const ExportResult& result)
{
    // The status line holds about thirty letters: the choices in brief, and in full when hovered.
    if (! result.wasOk())
        showStatus (describeExportResult (result));
    else if (conversionOptions.isStandard())
        showStatus ({});
    else
        showStatus ("Exported: " + abbreviateNonStandardChoices (conversionOptions), StatusLine::Tone::neutral,
                    "Exported with " + describeNonStandardChoices (conversionOptions));
}

} // namespace Vesk
