/*
 * Defines the card view's commands as rows that join an ID, its texts, its keys, a test of whether
 * it can act now, and the action. Most actions go to the view's model; opening and renaming go
 * through the view, which has the callback and the dialog for them. CardCommands hands the
 * finished table to CommandTable, which looks after keys and menu items.
 */
#include "gui/card/CardCommands.h"

#include "gui/card/CardView.h"

namespace Vesk
{

namespace
{
    using Key = juce::KeyPress;

    CardViewModel& modelOf (CardView& view)     { return view.getModel(); }

    // isAsking and isFree are opposites, so the two Enter rows can never both act.
    bool isAsking (CardView& v)                 { return modelOf (v).getQuestion().has_value(); }
    bool isFree (CardView& v)                   { return ! isAsking (v); }
    // False while a question is open, which also holds back the rows that use canChangeBank, such
    // as cut and rename.
    bool hasBank (CardView& v)                  { return isFree (v) && modelOf (v).bankAt (modelOf (v).getSelected()) != nullptr; }
    bool canChangeBank (CardView& v)            { return modelOf (v).canWrite() && hasBank (v); }

    // A row with an empty key list, as fixProblems has, is reached only by menu or button.
    std::vector<CardCommand> makeTable()
    {
        using namespace CardCommandIDs;
        // JUCE's commandModifier is Ctrl on Windows and Linux, and Cmd on macOS.
        const auto ctrl = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        const juce::String moveHelp = "move the selection";

        // Makes the action for one arrow key: mover (0, -1) goes up one row. The steps are
        // captured by value because the returned lambda outlives this call.
        const auto mover = [] (int columns, int rows)
        {
            return [columns, rows] (CardView& v) { modelOf (v).moveSelection (columns, rows); };
        };

        // Enter answers an open question first: confirm comes before openInEditor.
        return {
            { confirm, "Yes", "answer yes to the question", { Key (Key::returnKey) }, isAsking,
              [] (CardView& v) { modelOf (v).confirm(); } },
            { cancel, "No", "answer no to the question", { Key (Key::escapeKey) }, isAsking,
              [] (CardView& v) { modelOf (v).cancel(); } },
            { openInEditor, "Open in the editor", "open the selected bank in the editor", { Key (Key::returnKey) }, hasBank,
              [] (CardView& v) { v.openSelectedInEditor(); } },
            { selectLeft, "Select left", moveHelp, { Key (Key::leftKey) }, isFree, mover (-1, 0) },
            { selectRight, "Select right", moveHelp, { Key (Key::rightKey) }, isFree, mover (1, 0) },
            { selectUp, "Select up", moveHelp, { Key (Key::upKey) }, isFree, mover (0, -1) },
            { selectDown, "Select down", moveHelp, { Key (Key::downKey) }, isFree, mover (0, 1) },
            { cut, "Cut", "cut the selected bank (then Ctrl+V moves it)", { Key ('x', ctrl, 0) }, canChangeBank,
              [] (CardView& v) { modelOf (v).cut(); } },
            { copy, "Copy", "copy the selected bank (then Ctrl+V copies it)", { Key ('c', ctrl, 0) }, hasBank,
              [] (CardView& v) { modelOf (v).copy(); } },
            { paste, "Paste", "move or copy the bank cut or copied to the selected number", { Key ('v', ctrl, 0) },
              [] (CardView& v) { return modelOf (v).canPaste(); }, [] (CardView& v) { modelOf (v).paste(); } },
            { deleteBank, "Delete", "delete the selected bank", { Key (Key::deleteKey) },
              [] (CardView& v) { return modelOf (v).canDelete(); }, [] (CardView& v) { modelOf (v).deleteSelected(); } },
            { rename, "Rename...", "rename the selected bank", { Key (Key::F2Key) }, canChangeBank,
              [] (CardView& v) { v.askForName(); } },
            { undo, "Undo", "undo the last card change", { Key ('z', ctrl, 0) },
              [] (CardView& v) { return modelOf (v).canUndo(); }, [] (CardView& v) { modelOf (v).undo(); } },
            { redo, "Redo", "redo the card change undone", { Key ('z', ctrl | shift, 0) },
              [] (CardView& v) { return modelOf (v).canRedo(); }, [] (CardView& v) { modelOf (v).redo(); } },
            { fixProblems, "Fix problems", "fix the card's problems, as tolva check --fix does", {},
              [] (CardView& v) { return modelOf (v).canWrite() && ! modelOf (v).getListing().problems.empty(); },
              [] (CardView& v) { modelOf (v).fixProblems(); } },
        };
    }
}

const std::vector<CardCommand>& cardCommandTable()
{
    // Built on the first call and kept until the program ends, so the returned reference, and
    // references to its rows, stay valid.
    static const auto table = makeTable();
    return table;
}

//==============================================================================
CardCommands::CardCommands (CardView& v)
    : CommandTable (v, cardCommandTable(), "Card")
{
}

} // namespace Vesk
