#include "gui/model/BankHistory.h"

namespace Vesk
{

class BankHistory::Step : public juce::UndoableAction
{
public:
    Step (BankHistory& owner, EditorState stateBefore, EditorState stateAfter)
        : history (owner), before (std::move (stateBefore)), after (std::move (stateAfter))
    {
    }

    bool perform() override         { history.putBack (after); return true; }
    bool undo() override            { history.putBack (before); return true; }

    // Every step counts as one, so that the history keeps exactly `depth` of them.
    int getSizeInUnits() override   { return 1; }

private:
    BankHistory& history;
    const EditorState before, after;
};

//==============================================================================
BankHistory::BankHistory (Capture captureState, Apply applyState)
    : capture (std::move (captureState)), apply (std::move (applyState))
{
}

void BankHistory::restart()
{
    undoManager.clearUndoHistory();
    recorded = capture();
}

void BankHistory::record (const juce::String& stepName)
{
    if (puttingBack)
        return;

    auto current = capture();

    // The state before a step is the one the last step left, not one that only
    // a change of where names came from followed: an undo must not keep that.
    if (current.bank == recorded.bank)
        return;

    undoManager.beginNewTransaction (stepName);
    undoManager.perform (new Step (*this, recorded, std::move (current)));
}

bool BankHistory::undo()            { return undoManager.undo(); }
bool BankHistory::redo()            { return undoManager.redo(); }
bool BankHistory::canUndo() const   { return undoManager.canUndo(); }
bool BankHistory::canRedo() const   { return undoManager.canRedo(); }

void BankHistory::putBack (const EditorState& state)
{
    const juce::ScopedValueSetter<bool> guard (puttingBack, true);

    // Performing a step that was just recorded puts back what the editor
    // shows already; the apply function leaves alone what is unchanged.
    apply (state);
    recorded = state;
}

} // namespace Vesk
