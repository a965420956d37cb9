#pragma once

#include "bank/format/ModuleFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

/** One command of the window: its name in the menus, what Help > Keyboard
    shortcuts says its keys do, its keys, whether it can act now (a command
    that cannot is greyed in the menus and its keys pass on), and what it
    does. Message thread. */
struct Command
{
    juce::CommandID id;
    juce::String name;
    juce::String help;
    juce::Array<juce::KeyPress> keys;
    std::function<bool (EditorCommands&)> canAct;
    std::function<void (EditorCommands&)> act;
};

/** Every command of the window, in the order Help > Keyboard shortcuts
    lists them: the one place where a key, a menu item's key text and a line
    of the help are written. */
const std::vector<Command>& commandTable();

/** A key as the window writes it: "Ctrl+Shift+Z", "F10", "Enter", "1". */
juce::String keyText (const juce::KeyPress& key);

/** A command's keys for its menu item and its line of the help: "Delete or Backspace". */
juce::String keysText (const juce::Array<juce::KeyPress>& keys);

//==============================================================================
/** The editor's commands as JUCE's command manager takes them: the keys
    that reach the editor, the menu bar's items and the help list all come
    from commandTable() through it, so that a key that works is listed and
    a key that is listed works. Message thread.
*/
class EditorCommands : public juce::ApplicationCommandTarget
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
    juce::ApplicationCommandManager& getManager() noexcept      { return manager; }

    /** Performs the command the key is mapped to, if it can act now; false leaves the key to others. */
    bool keyPressed (const juce::KeyPress& key);

    /** The command's menu item: its name and keys, greyed while it cannot
        act; choosing it performs the command once the menu has closed. */
    juce::PopupMenu::Item menuItem (juce::CommandID id);

    /** Help > Keyboard shortcuts: a line for each command with the keys the
        manager maps to it (commands that share a help text share a line),
        then the keys that the fields and file dialogs take themselves. */
    juce::String describeShortcuts();

    ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    TolvaAppWindow& editor;
    juce::ApplicationCommandManager manager;

    JUCE_DECLARE_NON_COPYABLE (EditorCommands)
};

} // namespace Vesk
