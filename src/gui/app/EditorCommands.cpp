/*
 * Builds the table of the editor's commands and the help text drawn from it. A row ties an ID to a
 * name, a help text and its keys, with one function that tells whether the command can act and one
 * that carries it out. Both functions are passed the EditorCommands and reach the editor, its
 * model, loads and export through it. The constructor hands the table to the CommandTable base,
 * and describeShortcuts() later reads the keys back from the command manager, so the help follows
 * the mapping in force at that moment.
 */
#include "gui/app/EditorCommands.h"

#include "gui/app/TolvaAppWindow.h"

#include <algorithm>

namespace Vesk
{

namespace
{
    using Key = juce::KeyPress;

    // The rows keep no editor of their own: going through the object they are passed lets one
    // static table serve every EditorCommands.
    TolvaAppWindow& editorOf (EditorCommands& commands)     { return commands.getEditor(); }

    /** When a command can act. */
    bool always (EditorCommands&)                           { return true; }
    bool isIdle (EditorCommands& c)                         { return ! editorOf (c).getExport().isRunning(); }
    // slotWithFocus() is negative when no slot has the focus. The load and clear rows pass its
    // result straight to performSlotAction(), so they rely on this check.
    bool hasFocusedSlot (EditorCommands& c)                 { return editorOf (c).slotWithFocus() >= 0; }

    /** Tab moves the focus from wherever it is; with nothing focused it is left to JUCE. */
    bool hasFocus (EditorCommands&)                         { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }

    // Undo waits for a running export to end, even when there are loads to drop.
    bool canUndo (EditorCommands& c)
    {
        // Undo while files load drops those loads.
        return isIdle (c) && (editorOf (c).getModel().canUndo() || editorOf (c).getLoads().isLoadingAnything());
    }

    // Unlike undo, a load in progress does not enable this: the model itself must have a step to
    // redo.
    bool canRedo (EditorCommands& c)                        { return isIdle (c) && editorOf (c).getModel().canRedo(); }

    std::vector<Command> makeCommandTable()
    {
        using namespace CommandIDs;
        // JUCE's commandModifier is Ctrl on Linux and Windows, and Cmd on macOS.
        const auto ctrl = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        // Shared by both focus rows, because describeShortcuts() joins neighbouring commands whose
        // help texts are equal.
        const juce::String focusHelp = "focus the next or previous slot, name or field";

        // Row order matters twice: the help lists commands in it, and rows sharing a help text
        // must stay next to each other to share a line. The slot rows pushed below turn index 2
        // into ID playSlot1 + 2 and key '3'; their lambda copies the index, since the loop
        // variable is gone when it runs.
        std::vector<Command> commands {
            { focusNext, "Focus the next control", focusHelp, { Key (Key::tabKey) }, hasFocus,
              [] (EditorCommands& c) { editorOf (c).moveFocus (true); } },
            { focusPrevious, "Focus the previous control", focusHelp, { Key (Key::tabKey, shift, 0) }, hasFocus,
              [] (EditorCommands& c) { editorOf (c).moveFocus (false); } },
            { loadFocusedSlot, "Load into the focused slot", "load into the focused slot", { Key (Key::returnKey) }, hasFocusedSlot,
              [] (EditorCommands& c) { editorOf (c).performSlotAction (editorOf (c).slotWithFocus(), SlotAction::load); } },
            { clearFocusedSlot, "Clear the focused slot", "clear the focused slot", { Key (Key::deleteKey), Key (Key::backspaceKey) }, hasFocusedSlot,
              [] (EditorCommands& c) { editorOf (c).performSlotAction (editorOf (c).slotWithFocus(), SlotAction::clear); } },
        };

        // An empty slot's key is still taken: it plays nothing.
        for (int slot = 0; slot < ModuleFormat::numChannels; ++slot)
            commands.push_back ({ playSlot1 + slot, "Play or stop slot " + juce::String (slot + 1), "play or stop that slot's sample",
                                  { Key ('1' + slot) }, always, [slot] (EditorCommands& c) { editorOf (c).togglePreview (slot); } });

        // Rows that replace, save or export the bank wait on isIdle, while stopping samples and
        // opening a card's view stay available during an export. The last three test a callback
        // that the surrounding window may leave unset, so their actions can call it unchecked.
        commands.insert (commands.end(), {
            { stopAll, "Stop every sample", "stop every sample", { Key (Key::spaceKey) }, always,
              [] (EditorCommands& c) { editorOf (c).getPreview().stopSlots(); } },
            { openBank, "Open bank folder...", "open a bank folder", { Key ('o', ctrl, 0) }, isIdle,
              [] (EditorCommands& c) { editorOf (c).openBankDialog(); } },
            { openSession, "Open session...", "open a session", { Key ('o', ctrl | shift, 0) }, isIdle,
              [] (EditorCommands& c) { editorOf (c).getSessions().openDialog(); } },
            { openCard, "Open card...", "open a card's view", { Key ('k', ctrl, 0) }, always,
              [] (EditorCommands& c) { editorOf (c).openCardDialog(); } },
            { save, "Save session", "save the session", { Key ('s', ctrl, 0) }, isIdle,
              [] (EditorCommands& c) { editorOf (c).getSessions().save(); } },
            { saveAs, "Save session as...", "save the session as...", { Key ('s', ctrl | shift, 0) }, isIdle,
              [] (EditorCommands& c) { editorOf (c).getSessions().saveAs(); } },
            { startExport, "Export...", "export", { Key ('e', ctrl, 0) }, isIdle,
              [] (EditorCommands& c) { editorOf (c).getExport().chooseLocation(); } },
            { undo, "Undo", "undo", { Key ('z', ctrl, 0) }, canUndo,
              [] (EditorCommands& c) { editorOf (c).getLoads().undo(); } },
            { redo, "Redo", "redo", { Key ('z', ctrl | shift, 0), Key ('y', ctrl, 0) }, canRedo,
              [] (EditorCommands& c) { editorOf (c).getLoads().redo(); } },
            { quit, "Quit", "quit", { Key ('q', ctrl, 0) }, [] (EditorCommands& c) { return c.quit != nullptr; },
              [] (EditorCommands& c) { c.quit(); } },
            { showMenuBar, "Menu bar", "the menu bar", { Key (Key::F10Key) }, [] (EditorCommands& c) { return c.showMenuBar != nullptr; },
              [] (EditorCommands& c) { c.showMenuBar(); } },
            { toggleBrowser, "Sample browser", "show or hide the sample browser", { Key ('b', ctrl, 0) },
              [] (EditorCommands& c) { return c.toggleBrowser != nullptr; }, [] (EditorCommands& c) { c.toggleBrowser(); } },
        });

        return commands;
    }

    /** The keys of commands that share a line of the help: "Tab, Shift+Tab"; a run of single keys as "1 to 8". */
    juce::String groupKeysText (const juce::Array<juce::Array<juce::KeyPress>>& group)
    {
        // Alternatives count against a range: a command with two keys, such as Delete and
        // Backspace, makes the group a plain list.
        const auto oneKeyEach = std::all_of (group.begin(), group.end(), [] (const auto& keys) { return keys.size() == 1; });

        // Only the first and last keys are named, so three or more single-key commands sharing a
        // help text need consecutive keys: '1', '2' ... '8' gives "1 to 8". Two commands, such as
        // Tab and Shift+Tab, are listed in full.
        if (group.size() > 2 && oneKeyEach)
            return keyText (group.getFirst().getFirst()) + " to " + keyText (group.getLast().getFirst());

        juce::StringArray parts;

        for (const auto& keys : group)
            parts.add (keysText (keys));

        return parts.joinIntoString (", ");
    }

    /** Keys that the controls take themselves, which no command of the window handles. */
    const char* const controlKeys[] = {
        "Enter on a name or field: edit it (Enter again or Tab keeps the text, Escape drops it)",
        "In a file dialog: Tab, Shift+Tab through its controls, Enter opens or chooses, Escape cancels",
        "In the sample browser's list: Up, Down select and play; Space plays or stops; Right or Enter goes into a folder, "
        "Left or Backspace up; Enter places the files into the empty slots, Shift+1 to Shift+8 from that slot on"
    };
}

const std::vector<Command>& commandTable()
{
    // Built on the first call and kept until the program ends, so the reference handed to the base
    // class stays valid.
    static const auto table = makeCommandTable();
    return table;
}

//==============================================================================
EditorCommands::EditorCommands (TolvaAppWindow& e)
    : CommandTable (*this, commandTable(), "Bank editor"), editor (e)
{
}

juce::PopupMenu::Item EditorCommands::menuItem (juce::CommandID id)
{
    auto item = CommandTable::menuItem (id);
    // Sets the tick for every command, so any item but the browser's ends up unticked; without the
    // callback the browser's does too.
    item.isTicked = id == CommandIDs::toggleBrowser && isBrowserShown != nullptr && isBrowserShown();
    return item;
}

// Walks the manager's commands in order, collecting the keys of neighbours with the same help text
// in a group and writing a line whenever that text changes.
juce::String EditorCommands::describeShortcuts()
{
    auto& manager = getManager();
    juce::StringArray lines;
    juce::String help;
    juce::Array<juce::Array<juce::KeyPress>> group;

    // Writes the collected group under the help text still held in help, then empties it. An empty
    // group adds no line, which covers the first command, where nothing has been collected yet.
    const auto endGroup = [&]
    {
        if (! group.isEmpty())
            lines.add (groupKeysText (group) + ": " + help);

        group.clear();
    };

    for (int i = 0; i < manager.getNumCommands(); ++i)
    {
        const auto* info = manager.getCommandForIndex (i);
        // Asks the key mappings, not the table, so a key that was reassigned is shown as it now
        // is.
        const auto keys = manager.getKeyMappings()->getKeyPressesAssignedToCommand (info->commandID);

        // A command without keys gets no line, and does not split a group around it.
        if (keys.isEmpty())
            continue;

        // This has to come before help is overwritten, or the finished group would be labelled
        // with the next command's text.
        if (info->description != help)
            endGroup();

        help = info->description;
        group.add (keys);
    }

    // No further command follows to close the last group.
    endGroup();

    for (const auto* line : controlKeys)
        lines.add (line);

    return lines.joinIntoString ("\n");
}

} // namespace Vesk
