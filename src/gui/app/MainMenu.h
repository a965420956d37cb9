#pragma once

#include "gui/app/TolvaAppWindow.h"

namespace Vesk
{

/** The window's menu bar, so that every action of the editor can be found by
    name: File, Edit, Options (the conversion choices, as the Export button's
    right-click menu has them), View (the sample browser) and Help. The menus are built afresh each time
    one opens, so that an item that cannot act now is greyed. An item that
    is one of the editor's commands takes its name, keys and greying from
    EditorCommands. Message thread.
*/
class MainMenu : public juce::MenuBarModel
{
public:
    explicit MainMenu (TolvaAppWindow& editor);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    /** Each item carries its own action or command. */
    void menuItemSelected (int, int) override {}

    juce::PopupMenu createFileMenu();
    juce::PopupMenu createEditMenu();
    juce::PopupMenu createViewMenu();
    juce::PopupMenu createHelpMenu();

    /** What Help > About tells: the version and the licences of the program and what it ships. */
    static juce::String describeProgram();

private:
    TolvaAppWindow& editor;

    juce::PopupMenu createRecentSessionsMenu();

    /** A submenu naming each slot, for an action on one of them; slots for which canAct says no are greyed. */
    juce::PopupMenu createSlotMenu (const std::function<bool (int)>& canAct, const std::function<void (int)>& act);

    JUCE_DECLARE_NON_COPYABLE (MainMenu)
};

} // namespace Vesk
