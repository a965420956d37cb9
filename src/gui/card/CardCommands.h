#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Vesk
{

class CardView;

/** The card view's commands. */
namespace CardCommandIDs
{
    enum : juce::CommandID
    {
        confirm = 1,
        cancel,
        openInEditor,
        selectLeft,
        selectRight,
        selectUp,
        selectDown,
        cut,
        copy,
        paste,
        deleteBank,
        rename,
        undo,
        redo,
        fixProblems
    };
}

/** One command of the card view, as the editor's are (see Command in
    EditorCommands.h): its name, help, keys, whether it can act now and
    what it does. A command that cannot act passes its key on, so that Enter
    answers a question while one is asked and opens the bank otherwise. */
struct CardCommand
{
    juce::CommandID id;
    juce::String name;
    juce::String help;
    juce::Array<juce::KeyPress> keys;
    std::function<bool (CardView&)> canAct;
    std::function<void (CardView&)> act;
};

/** Every command of the card view: the one place where its keys are written. */
const std::vector<CardCommand>& cardCommandTable();

//==============================================================================
/** The card view's commands as JUCE's command manager takes them: its keys
    and its right-click menu come from cardCommandTable() through it.
    Message thread. */
class CardCommands : public juce::ApplicationCommandTarget
{
public:
    explicit CardCommands (CardView& view);

    CardView& getView() noexcept    { return view; }

    /** Performs the command the key is mapped to, if it can act now. */
    bool keyPressed (const juce::KeyPress& key);

    /** The command's menu item, greyed while it cannot act. */
    juce::PopupMenu::Item menuItem (juce::CommandID id);

    ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    CardView& view;
    juce::ApplicationCommandManager manager;

    JUCE_DECLARE_NON_COPYABLE (CardCommands)
};

} // namespace Vesk
