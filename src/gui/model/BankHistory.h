#pragma once

#include "gui/model/EditorState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Vesk
{

/** The bank editor's undo history: each step holds the editor's state before
    and after one change, and undoing or redoing a step puts that whole state
    back through the editor's apply function.

    A change is recorded by record(), called once the editor holds it; while
    a step is being put back, record() does nothing. Files placed in several
    slots land one by one and are recorded once the last has landed, as one
    step. A change of where names came from alone, as when a name's editor
    opens, makes no step of its own: it goes with the next step, whose undo
    takes it back too, so that undoing every step gives the start exactly.

    Message thread only.
*/
class BankHistory
{
public:
    using Capture = std::function<EditorState()>;
    using Apply = std::function<void (const EditorState&)>;

    BankHistory (Capture captureState, Apply applyState);

    /** Forgets every step and takes the editor's state as it is now as the start. */
    void restart();

    /** Records what changed since the last step, if anything, as a step with this name. */
    void record (const juce::String& stepName);

    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    /** The steps kept: the oldest go beyond this many. */
    static constexpr int depth = 50;

private:
    class Step;

    Capture capture;
    Apply apply;
    EditorState recorded;
    juce::UndoManager undoManager { depth, depth };
    bool puttingBack = false;

    void putBack (const EditorState& state);

    JUCE_DECLARE_NON_COPYABLE (BankHistory)
};

} // namespace Vesk
