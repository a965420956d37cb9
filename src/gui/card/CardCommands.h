#pragma once

#include "gui/app/CommandTable.h"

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

/** One command of the card view. A command that cannot act passes its key
    on, so that Enter answers a question while one is asked and opens the
    bank otherwise. */
using CardCommand = CommandRow<CardView>;

/** Every command of the card view: the one place where its keys are written. */
const std::vector<CardCommand>& cardCommandTable();

//==============================================================================
/** The card view's commands as JUCE's command manager takes them: its keys
    and its right-click menu come from cardCommandTable() through it.
    Message thread. */
class CardCommands : public CommandTable<CardView>
{
public:
    explicit CardCommands (CardView& view);

    JUCE_DECLARE_NON_COPYABLE (CardCommands)
};

} // namespace Vesk
