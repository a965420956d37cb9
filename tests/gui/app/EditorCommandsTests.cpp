/*
 * Checks that the one command table drives the key mappings, the help text and the menus alike,
 * and that a menu item performs its command. The helpers turn keys, help lines and menu items into
 * plain strings, so that the tests can compare what a user would read. Expected menu texts are
 * built from the table itself, with a few literals to pin the actual wording. The editors here
 * stay off the desktop; the last test runs the message loop, because a command chosen from a menu
 * is performed later than it is chosen.
 */
#include "gui/app/EditorCommands.h"
#include "gui/app/MainMenu.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using Key = juce::KeyPress;
    namespace IDs = Vesk::CommandIDs;

    // An ID that the table lacks throws, which gtest reports as a failure of the calling test, so
    // callers use the result without checking it.
    const Vesk::Command& commandOf (juce::CommandID id)
    {
        for (const auto& command : Vesk::commandTable())
            if (command.id == id)
                return command;

        throw std::out_of_range ("no command " + std::to_string (id));
    }

    /** Whether the keys of a help line ("Tab, Shift+Tab", "1 to 8") take the key. */
    bool listsKey (const juce::String& keysOfLine, const juce::KeyPress& key)
    {
        const auto text = Vesk::keyText (key);

        // A range holds for single characters alone: with "1 to 8" the key "3" passes, as '1' <=
        // '3' <= '8', while "F10" is refused by its length before any character is compared.
        if (keysOfLine.contains (" to "))
        {
            const auto first = keysOfLine.upToFirstOccurrenceOf (" to ", false, false);
            const auto last = keysOfLine.fromFirstOccurrenceOf (" to ", false, false);
            return text.length() == 1 && first.length() == 1 && last.length() == 1 && first[0] <= text[0] && text[0] <= last[0];
        }

        juce::StringArray listed;
        // "Delete or Backspace" becomes "Delete, Backspace", splits at the comma and loses the
        // space left before the second name. Whole names are compared, so a line with just
        // "Shift+Tab" does not count as listing "Tab".
        listed.addTokens (keysOfLine.replace (" or ", ", "), ",", {});
        listed.trim();
        return listed.contains (text);
    }

    /** The items of a menu that are commands, each as "name [keys]", a greyed one in brackets. */
    std::vector<juce::String> commandItemsOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> items;

        // The iterator stays on the menu's own level: items inside a submenu are not collected.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Items added as commands carry their manager; separators and plain items have a null
            // pointer here and are left out.
            if (item.commandManager != nullptr)
                items.push_back ((item.isEnabled ? "" : "(") + item.text + " [" + item.shortcutKeyDescription + "]" + (item.isEnabled ? "" : ")"));
        }

        return items;
    }
}

TEST (EditorCommands, AKeyIsWrittenAsTheHelpAndTheMenusWriteIt)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    const struct { Key key; const char* text; } cases[] = {
        { Key ('o', ctrl, 0),             "Ctrl+O" },
        { Key ('z', ctrl | shift, 0),     "Ctrl+Shift+Z" },
        { Key ('3'),                      "3" },
        { Key (Key::F10Key),              "F10" },
        { Key (Key::returnKey),           "Enter" },
        { Key (Key::deleteKey),           "Delete" },
        { Key (Key::backspaceKey),        "Backspace" },
        { Key (Key::spaceKey),            "Space" },
        { Key (Key::tabKey, shift, 0),    "Shift+Tab" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Vesk::keyText (c.key), c.text);

    // Several keys are joined by " or " in the order given, the separator that listsKey splits at.
    EXPECT_EQ (Vesk::keysText ({ Key ('z', ctrl | shift, 0), Key ('y', ctrl, 0) }), "Ctrl+Shift+Z or Ctrl+Y");
}

TEST (EditorCommands, TheTableGivesEachKeyToOneCommandAndTheManagerMapsExactlyTheTablesKeys)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& manager = editor.getCommands().getManager();
    std::set<juce::CommandID> ids;
    juce::StringArray keys;

    for (const auto& command : Vesk::commandTable())
    {
        SCOPED_TRACE (command.name);
        // insert() reports false in its second member when the ID is already in the set.
        EXPECT_TRUE (ids.insert (command.id).second) << "two commands share the ID " << command.id;
        EXPECT_EQ (manager.getKeyMappings()->getKeyPressesAssignedToCommand (command.id), command.keys);

        for (const auto& key : command.keys)
        {
            // Keys are compared by their written text, and before this key is added, or each would
            // find itself.
            EXPECT_FALSE (keys.contains (Vesk::keyText (key))) << Vesk::keyText (key) << " is given twice";
            keys.add (Vesk::keyText (key));
            // The reverse lookup of the check above: from the key back to the command, which would
            // give a wrong ID for one of two commands sharing a key.
            EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (key), command.id);
        }
    }

    // The loop walks the table, so a command known to the manager alone would pass it unnoticed;
    // the count shows it.
    EXPECT_EQ (manager.getNumCommands(), (int) Vesk::commandTable().size());
}

TEST (EditorCommands, TheHelpListsTheTablesKeysWithWhatTheyDoThenTheKeysOfTheFieldsAndDialogs)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    const auto lines = juce::StringArray::fromLines (editor.getCommands().describeShortcuts());

    // Sixteen lines for the table's commands, then three for fields and dialogs. Commands may
    // share a line, as the slots do in "1 to 8". The last two literals have no comma between them
    // and form one line.
    const juce::StringArray expected {
        "Tab, Shift+Tab: focus the next or previous slot, name or field",
        "Enter: load into the focused slot",
        "Delete or Backspace: clear the focused slot",
        "1 to 8: play or stop that slot's sample",
        "Space: stop every sample",
        "Ctrl+O: open a bank folder",
        "Ctrl+Shift+O: open a session",
        "Ctrl+K: open a card's view",
        "Ctrl+S: save the session",
        "Ctrl+Shift+S: save the session as...",
        "Ctrl+E: export",
        "Ctrl+Z: undo",
        "Ctrl+Shift+Z or Ctrl+Y: redo",
        "Ctrl+Q: quit",
        "F10: the menu bar",
        "Ctrl+B: show or hide the sample browser",
        "Enter on a name or field: edit it (Enter again or Tab keeps the text, Escape drops it)",
        "In a file dialog: Tab, Shift+Tab through its controls, Enter opens or chooses, Escape cancels",
        "In the sample browser's list: Up, Down select and play; Space plays or stops; Right or Enter goes into a folder, "
        "Left or Backspace up; Enter places the files into the empty slots, Shift+1 to Shift+8 from that slot on"
    };
    EXPECT_EQ (lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Every command of the table has its help on a line, after its keys.
    for (const auto& command : Vesk::commandTable())
    {
        SCOPED_TRACE (command.name);
        // The ": " before the help makes the whole description match, not just its ending.
        // Commands with the same help find the same line, and each then looks for its own keys in
        // it.
        const auto line = std::find_if (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.endsWith (": " + command.help); });
        // Must stop the test here, as the iterator is dereferenced below.
        ASSERT_NE (line, lines.end());

        for (const auto& key : command.keys)
            EXPECT_TRUE (listsKey (line->upToFirstOccurrenceOf (":", false, false), key)) << *line << " lacks " << Vesk::keyText (key);
    }
}

TEST (EditorCommands, TheMenusShowTheCommandsNamesAndKeysFromTheTableAndGreyWhatCannotActNow)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    Vesk::MainMenu menu { editor };

    // Builds the text in the form commandItemsOf gives, so the two must change together.
    const auto itemOf = [] (juce::CommandID id)
    {
        const auto& command = commandOf (id);
        return command.name + " [" + Vesk::keysText (command.keys) + "]";
    };
    const auto greyed = [&itemOf] (juce::CommandID id) { return "(" + itemOf (id) + ")"; };

    using Items = std::vector<juce::String>;
    EXPECT_EQ (commandItemsOf (menu.createFileMenu()),
               (Items { itemOf (IDs::openBank), itemOf (IDs::openSession), itemOf (IDs::openCard), itemOf (IDs::save), itemOf (IDs::saveAs),
                        itemOf (IDs::startExport), greyed (IDs::quit) }))
        << "Quit is the window's: the editor alone cannot quit";
    // A new editor has no step to undo or redo.
    EXPECT_EQ (commandItemsOf (menu.createEditMenu()), (Items { greyed (IDs::undo), greyed (IDs::redo) }));
    // The expectations above take names and keys from the table, as the menus do, so a changed
    // table would still agree with itself. These two literals pin the wording.
    EXPECT_EQ (commandItemsOf (menu.createFileMenu()).front(), "Open bank folder... [Ctrl+O]");
    EXPECT_EQ (commandItemsOf (menu.createEditMenu()).back(), "(Redo [Ctrl+Shift+Z or Ctrl+Y])");

    // Renaming the bank makes a step to undo, and setting the callback makes Quit available. The
    // menus are created again below, since the enabled state is read from a newly built menu.
    editor.getModel().setBankName ("Walk");
    editor.getCommands().quit = [] {};
    EXPECT_EQ (commandItemsOf (menu.createEditMenu()), (Items { itemOf (IDs::undo), greyed (IDs::redo) }));
    EXPECT_EQ (commandItemsOf (menu.createFileMenu()).back(), itemOf (IDs::quit));
}

TEST (EditorCommands, ChoosingAMenusCommandItemPerformsTheCommandOnceTheMenuHasClosed)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    Vesk::MainMenu menu { editor };
    editor.getModel().setBankName ("Walk");

    // Returns a copy of the item, because the menu it came from is gone when the lambda ends. If
    // Undo is not found, the default item has no manager and the assertion below stops the test.
    const auto undoItem = [&menu]
    {
        const auto editMenu = menu.createEditMenu();

        for (juce::PopupMenu::MenuItemIterator it (editMenu); it.next();)
            if (it.getItem().itemID == IDs::undo)
                return it.getItem();

        return juce::PopupMenu::Item();
    }();
    ASSERT_NE (undoItem.commandManager, nullptr);

    // What the menu does with a chosen command item as it closes.
    juce::ApplicationCommandTarget::InvocationInfo chosen (undoItem.itemID);
    chosen.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    // The second argument asks for an asynchronous call: invoke() returns once a message is
    // posted. The name is therefore still "Walk" on the next check and changes when the message
    // loop runs.
    ASSERT_TRUE (undoItem.commandManager->invoke (chosen, true));

    EXPECT_EQ (editor.getModel().bank().name, "Walk") << "performed before the menu closed";
    EXPECT_TRUE (TestFixtures::runMessageLoopUntil ([&editor] { return editor.getModel().bank().name != "Walk"; }, 5000));
}
