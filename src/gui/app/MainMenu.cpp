/*
 * Builds each menu of the bar from the editor's present state whenever JUCE asks for one by index.
 * Items that are editor commands come ready from the editor's command object; the recent sessions
 * and the slot items are made here with their own actions. Such an action runs only after its menu
 * has closed, so one that acts on the editor holds a SafePointer and does nothing once the editor
 * is gone. An export in progress greys the recent sessions and both slot submenus.
 */
#include "gui/app/MainMenu.h"

namespace Vesk
{

namespace
{
    using Editor = juce::Component::SafePointer<TolvaAppWindow>;

    /** An item that acts on the editor, if it is still there once the menu has closed. */
    juce::PopupMenu::Item item (const juce::String& text, bool canAct, Editor editor, std::function<void (TolvaAppWindow&)> act)
    {
        juce::PopupMenu::Item entry (text);
        entry.isEnabled = canAct;
        entry.action = [editor, act]
        {
            if (editor != nullptr)
                act (*editor);
        };
        return entry;
    }

    // Slots count from 0 in the model and from 1 on screen: index 0 with the name "Kick" reads "1:
    // Kick".
    juce::String slotText (const EditorModel& model, int index)
    {
        return juce::String (index + 1) + ": " + model.slot (index).name;
    }
}

MainMenu::MainMenu (TolvaAppWindow& e)
    : editor (e)
{
}

// A name's place here is the index that getMenuForIndex() switches on, so the two change together:
// "View" is fourth and answers to 3.
juce::StringArray MainMenu::getMenuBarNames()
{
    // View after Options, so that the bar's first three keep their places.
    return { "File", "Edit", "Options", "View", "Help" };
}

juce::PopupMenu MainMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
        case 0:     return createFileMenu();
        case 1:     return createEditMenu();
        case 2:     return editor.createConversionMenu();
        case 3:     return createViewMenu();
        case 4:     return createHelpMenu();
        default:    return {};
    }
}

//==============================================================================
juce::PopupMenu MainMenu::createViewMenu()
{
    juce::PopupMenu menu;
    menu.addItem (editor.getCommands().menuItem (CommandIDs::toggleBrowser));
    return menu;
}

juce::PopupMenu MainMenu::createFileMenu()
{
    using namespace CommandIDs;
    auto& commands = editor.getCommands();
    const auto& sessions = editor.getSessions();
    const auto idle = ! editor.getExport().isRunning();

    juce::PopupMenu menu;
    menu.addItem (commands.menuItem (openBank));
    menu.addItem (commands.menuItem (openSession));
    menu.addItem (commands.menuItem (openCard));
    // These entries open a session directly rather than through a command, so the export check is
    // made here. With neither a recent session nor a last bank the submenu would open empty, and
    // is greyed too.
    menu.addSubMenu ("Recent sessions", createRecentSessionsMenu(),
                     idle && (! sessions.getRecentSessions().isEmpty() || sessions.getLastBeforeQuitting().has_value()));
    menu.addSeparator();
    menu.addItem (commands.menuItem (save));
    menu.addItem (commands.menuItem (saveAs));
    menu.addSeparator();
    menu.addItem (commands.menuItem (startExport));
    menu.addSeparator();
    menu.addItem (commands.menuItem (quit));
    return menu;
}

juce::PopupMenu MainMenu::createRecentSessionsMenu()
{
    const Editor safe (&editor);
    juce::PopupMenu menu;

    // A session whose file is gone stays listed, greyed. The action takes its own copy of the
    // file, as the loop's reference no longer holds when the item is chosen.
    for (const auto& file : editor.getSessions().getRecentSessions())
        menu.addItem (item (file.getFileNameWithoutExtension(), file.existsAsFile(), safe,
                            [file] (TolvaAppWindow& e) { e.getSessions().open (file); }));

    if (editor.getSessions().getLastBeforeQuitting().has_value())
    {
        menu.addSeparator();
        menu.addItem (item ("Last bank before quitting", true, safe,
                            [] (TolvaAppWindow& e) { e.getSessions().openLastBeforeQuitting(); }));
    }

    return menu;
}

juce::PopupMenu MainMenu::createEditMenu()
{
    const Editor safe (&editor);
    const auto& model = editor.getModel();
    const auto idle = ! editor.getExport().isRunning();

    juce::PopupMenu menu;
    menu.addItem (editor.getCommands().menuItem (CommandIDs::undo));
    menu.addItem (editor.getCommands().menuItem (CommandIDs::redo));
    menu.addSeparator();

    // Tests like this one run while the menu is being built, so a plain reference to the model
    // will do; the action runs later and goes through the SafePointer.
    const auto hasSample = [&model] (int index) { return model.slot (index).sample != nullptr; };
    menu.addSubMenu ("Edit sample...", createSlotMenu (hasSample, [safe] (int index)
    {
        if (safe != nullptr)
            safe->openEditView (index);
    }), idle);

    // Found by trial: the slot is cleared in a copy of the state, and any difference means that
    // there is something to clear. The test thus follows whatever clearSlot() resets, not the
    // sample alone.
    const auto isFilled = [&model] (int index)
    {
        auto asAtStartUp = model.state();
        Vesk::clearSlot (asAtStartUp, index);
        return model.state() != asAtStartUp;
    };
    menu.addSubMenu ("Clear slot", createSlotMenu (isFilled, [safe] (int index)
    {
        if (safe != nullptr)
            safe->performSlotAction (index, SlotAction::clear);
    }), idle);

    return menu;
}

// canAct is asked at once for each slot, while act is copied into each item and called only on a
// choice. The index is captured by value, so the third slot's item calls act (2).
juce::PopupMenu MainMenu::createSlotMenu (const std::function<bool (int)>& canAct, const std::function<void (int)>& act)
{
    juce::PopupMenu menu;

    for (int index = 0; index < TolvaAppWindow::numSlots; ++index)
        menu.addItem (slotText (editor.getModel(), index), canAct (index), false, [act, index] { act (index); });

    return menu;
}

//==============================================================================
juce::PopupMenu MainMenu::createHelpMenu()
{
    juce::PopupMenu menu;
    // The text is made with the menu and kept in the item, so showing it needs no editor.
    menu.addItem ("Keyboard shortcuts", [shortcuts = editor.getCommands().describeShortcuts()]
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Keyboard shortcuts", shortcuts);
    });
    menu.addItem ("About", []
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "About " JUCE_APPLICATION_NAME_STRING, describeProgram());
    });
    return menu;
}

juce::String MainMenu::describeProgram()
{
    return juce::StringArray {
        JUCE_APPLICATION_NAME_STRING " " JUCE_APPLICATION_VERSION_STRING,
        "Prepares sample banks for the module's SD card.",
        "",
        "This program is free software under the GNU General Public License, version 3 or later.",
        "It is made with JUCE " + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION)
            + " (GNU GPL version 3), reads audio through libsndfile and resamples through libsoxr "
              "(both GNU LGPL version 2.1 or later), and its text is set in Lato (SIL Open Font License 1.1).",
        "The package's copyright file lists every part and its licence in full."
    }.joinIntoString ("\n");
}

} // namespace Vesk
