#include "gui/card/CardCommands.h"

#include "gui/app/EditorCommands.h"
#include "gui/card/CardView.h"

#include <algorithm>

namespace Vesk
{

namespace
{
    using Key = juce::KeyPress;

    CardViewModel& modelOf (CardView& view)     { return view.getModel(); }

    bool isAsking (CardView& v)                 { return modelOf (v).getQuestion().has_value(); }
    bool isFree (CardView& v)                   { return ! isAsking (v); }
    bool hasBank (CardView& v)                  { return isFree (v) && modelOf (v).bankAt (modelOf (v).getSelected()) != nullptr; }
    bool canChangeBank (CardView& v)            { return modelOf (v).canWrite() && hasBank (v); }

    std::vector<CardCommand> makeTable()
    {
        using namespace CardCommandIDs;
        const auto ctrl = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        const juce::String moveHelp = "move the selection";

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

    const CardCommand* findCommand (juce::CommandID id)
    {
        const auto& table = cardCommandTable();
        const auto found = std::find_if (table.begin(), table.end(), [id] (const CardCommand& command) { return command.id == id; });
        return found != table.end() ? &*found : nullptr;
    }

    juce::ApplicationCommandInfo describe (const CardCommand& command)
    {
        juce::ApplicationCommandInfo info (command.id);
        info.setInfo (command.name, command.help, "Card", 0);

        for (const auto& key : command.keys)
            info.addDefaultKeypress (key.getKeyCode(), key.getModifiers());

        return info;
    }
}

const std::vector<CardCommand>& cardCommandTable()
{
    static const auto table = makeTable();
    return table;
}

//==============================================================================
CardCommands::CardCommands (CardView& v)
    : view (v)
{
    for (const auto& command : cardCommandTable())
        manager.registerCommand (describe (command));

    manager.setFirstCommandTarget (this);
}

bool CardCommands::keyPressed (const juce::KeyPress& key)
{
    return manager.getKeyMappings()->keyPressed (key, nullptr);
}

juce::PopupMenu::Item CardCommands::menuItem (juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    getCommandInfo (id, info);

    juce::PopupMenu::Item item (info.shortName);
    item.itemID = (int) id;
    item.commandManager = &manager;
    item.isEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    item.shortcutKeyDescription = keysText (manager.getKeyMappings()->getKeyPressesAssignedToCommand (id));
    return item;
}

void CardCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& command : cardCommandTable())
        commands.add (command.id);
}

void CardCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (const auto* command = findCommand (id))
    {
        info = describe (*command);
        info.setActive (command->canAct (view));
    }
}

bool CardCommands::perform (const InvocationInfo& invocation)
{
    const auto* command = findCommand (invocation.commandID);

    if (command == nullptr)
        return false;

    command->act (view);
    return true;
}

} // namespace Vesk
