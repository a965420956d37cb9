#pragma once

#include "EditorState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Vesk
{

/** The bank editor's undo history: each step holds the editor's state before
    and after one change, and undoing or redoing a step puts that whole state
    back through the editor's apply function.

    A change is recorded by record(), called once the editor shows it. While
    an Edit is held, or while a step is being put back, record() does nothing:
    several changes made as one (a bank opened, files placed in several slots)
    become one step when the outermost Edit ends. A change of name colours
    alone, as when a name's editor opens, makes no step of its own.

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

    /** The state that the last step left, or that restart() took. */
    const EditorState& recordedState() const noexcept    { return recorded; }

    /** Holds back record() until it ends, then records everything since as one step. */
    class Edit
    {
    public:
        Edit (BankHistory& history, const juce::String& stepName);
        ~Edit();

    private:
        BankHistory& history;
        const juce::String name;

        JUCE_DECLARE_NON_COPYABLE (Edit)
    };

    /** The steps kept: the oldest go beyond this many. */
    static constexpr int depth = 50;

private:
    class Step;

    Capture capture;
    Apply apply;
    EditorState recorded;
    juce::UndoManager undoManager { depth, depth };
    int openEdits = 0;
    bool puttingBack = false;

    void putBack (const EditorState& state);

    JUCE_DECLARE_NON_COPYABLE (BankHistory)
};

} // namespace Vesk
