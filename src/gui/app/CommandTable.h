#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace Vesk
{

/** One command of a window: its name in the menus, what the window's help
    says its keys do, its keys, whether it can act now (a command that cannot
    is greyed in the menus and its keys pass on), and what it does to the
    Owner that the commands act on. Message thread. */
template <typename Owner>
struct CommandRow
{
    juce::CommandID id;
    juce::String name;
    juce::String help;
    juce::Array<juce::KeyPress> keys;
    std::function<bool (Owner&)> canAct;
    std::function<void (Owner&)> act;
};

/** A key as the windows write it: "Ctrl+Shift+Z", "F10", "Enter", "1". */
juce::String keyText (const juce::KeyPress& key);

/** A command's keys for its menu item and its line of the help: "Delete or Backspace". */
juce::String keysText (const juce::Array<juce::KeyPress>& keys);

//==============================================================================
/** A table of commands as JUCE's command manager takes them: the keys that
    reach the window and its menu items all come from the rows through the
    manager, so that a key that works is listed and a key that is listed
    works. The rows outlive the table. Message thread.
*/
template <typename Owner>
class CommandTable : public juce::ApplicationCommandTarget
{
public:
    using Row = CommandRow<Owner>;

    CommandTable (Owner& commandOwner, const std::vector<Row>& commandRows, const juce::String& commandCategory)
        : owner (commandOwner), rows (commandRows), category (commandCategory)
    {
        // Registered from the rows rather than through getCommandInfo, which
        // asks the owner what it can do now, while the owner is still being made.
        for (const auto& row : rows)
            manager.registerCommand (describe (row));

        manager.setFirstCommandTarget (this);
    }

    juce::ApplicationCommandManager& getManager() noexcept      { return manager; }

    /** Performs the command the key is mapped to, if it can act now; false leaves the key to others. */
    bool keyPressed (const juce::KeyPress& key)
    {
        return manager.getKeyMappings()->keyPressed (key, nullptr);
    }

    /** The command's menu item: its name and keys, greyed while it cannot
        act; choosing it performs the command once the menu has closed. */
    juce::PopupMenu::Item menuItem (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        getCommandInfo (id, info);

        // JUCE would write the keys in its own words ("ctrl + shift + Z"); the
        // menus write them as the help and the README do.
        juce::PopupMenu::Item item (info.shortName);
        item.itemID = (int) id;
        item.commandManager = &manager;
        item.isEnabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        item.shortcutKeyDescription = keysText (manager.getKeyMappings()->getKeyPressesAssignedToCommand (id));
        return item;
    }

    ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        for (const auto& row : rows)
            commands.add (row.id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (const auto* row = find (id))
        {
            info = describe (*row);
            info.setActive (row->canAct (owner));
        }
    }

    bool perform (const InvocationInfo& invocation) override
    {
        const auto* row = find (invocation.commandID);

        if (row == nullptr)
            return false;

        row->act (owner);
        return true;
    }

private:
    Owner& owner;
    const std::vector<Row>& rows;
    const juce::String category;
    juce::ApplicationCommandManager manager;

    const Row* find (juce::CommandID id) const
    {
        const auto found = std::find_if (rows.begin(), rows.end(), [id] (const Row& row) { return row.id == id; });
        return found != rows.end() ? &*found : nullptr;
    }

    /** The command as the manager registers it: names and keys, whatever it can do now. */
    juce::ApplicationCommandInfo describe (const Row& row) const
    {
        juce::ApplicationCommandInfo info (row.id);
        info.setInfo (row.name, row.help, category, 0);

        for (const auto& key : row.keys)
            info.addDefaultKeypress (key.getKeyCode(), key.getModifiers());

        return info;
    }

    JUCE_DECLARE_NON_COPYABLE (CommandTable)
};

} // namespace Vesk
