#pragma once

#include "bank/format/ModuleFormat.h"
#include "gui/app/CommandTable.h"

#include <functional>
#include <vector>

namespace Vesk
{

class TolvaAppWindow;
class EditorCommands;

/** The window's commands; slot n plays by playSlot1 + n - 1. */
namespace CommandIDs
{
    enum : juce::CommandID
    {
        focusNext = 1,
        focusPrevious,
        loadFocusedSlot,
        clearFocusedSlot,
        playSlot1,
        stopAll = playSlot1 + ModuleFormat::numChannels,
        openBank,
        openSession,
        openCard,
        save,
        saveAs,
        startExport,
        undo,
        redo,
        quit,
        showMenuBar,
        toggleBrowser
    };
}

/** One command of the window; the help is what Help > Keyboard shortcuts
    says its keys do. */
using Command = CommandRow<EditorCommands>;

/** Every command of the window, in the order Help > Keyboard shortcuts
    lists them: the one place where a key, a menu item's key text and a line
    of the help are written. */
const std::vector<Command>& commandTable();

//==============================================================================
/** The editor's commands as JUCE's command manager takes them: the keys
    that reach the editor, the menu bar's items and the help list all come
    from commandTable() through it. Message thread.
*/
class EditorCommands : public CommandTable<EditorCommands>
{
public:
    explicit EditorCommands (TolvaAppWindow& editor);

    /** What the window around the editor does for Ctrl+Q and F10: quit the
        program and open the menu bar. Unset (as when the editor is not in the
        program's window), those commands cannot act. */
    std::function<void()> quit, showMenuBar;

    /** What the window around the editor does for Ctrl+B: show or hide the
        sample browser, and whether it is shown (the menu item's tick). Unset,
        the command cannot act. */
    std::function<void()> toggleBrowser;
    std::function<bool()> isBrowserShown;

    TolvaAppWindow& getEditor() noexcept                        { return editor; }

    /** The command's menu item as every table makes it; the sample browser's is ticked while it is shown. */
    juce::PopupMenu::Item menuItem (juce::CommandID id);

    /** Help > Keyboard shortcuts: a line for each command with the keys the
        manager maps to it (commands that share a help text share a line),
        then the keys that the fields and file dialogs take themselves. */
    juce::String describeShortcuts();

private:
    TolvaAppWindow& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorCommands)
};

} // namespace Vesk
