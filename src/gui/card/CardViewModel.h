#pragma once

#include "bank/card/CardChange.h"
#include "bank/card/CardListing.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace Vesk
{

/** What the card view shows and does, without a component: the card's
    listing, the selected number, what was cut or copied, the question that
    a change deleting or replacing a bank asks first, and the undo and redo
    of the changes made. Every change and listing is made by the core (see
    makeCardChange, listCard) through the runner, which the window gives
    threads of its own and a test runs in place. Message thread.
*/
class CardViewModel
{
public:
    /** Runs work (on any thread), then whenDone on the message thread. */
    using Runner = std::function<void (std::function<void()> work, std::function<void()> whenDone)>;

    static constexpr int numColumns = 10;

    /** Lists the card through the runner. */
    CardViewModel (const juce::File& card, Runner runner);

    /** Told on the message thread whenever anything shown changes. */
    std::function<void()> onChange;

    const juce::File& getCard() const noexcept          { return card; }
    const CardListing& getListing() const noexcept      { return listing; }

    /** The bank at a number, or null for an empty number. */
    const ListedBank* bankAt (int number) const;

    /** Whether the card's listing names a problem in the bank's folder. */
    bool hasProblem (int number) const;

    /** The problems that the card's listing names in the bank's folder. */
    std::vector<CardProblem> problemsOf (int number) const;

    /** "1.2 GB used, 30.7 GB free of 31.9 GB". */
    juce::String spaceText() const;

    /** "Bank 7 (Drums)", or "Bank 7" for a bank without a name. */
    juce::String bankText (int number) const;

    /** Lists the card again, as after an export into it. */
    void refresh();

    /** The card went away, or cannot be read: nothing is written to it any more. */
    bool isGone() const noexcept                        { return gone; }
    void cardWentAway();

    /** Whether a change or listing is under way. */
    bool isBusy() const noexcept                        { return busy; }

    /** Whether a change may be made now. */
    bool canWrite() const noexcept                      { return ! gone && ! busy && listing.readable && ! question; }

    //==============================================================================
    int getSelected() const noexcept                    { return selected; }
    void select (int number);

    /** Moves the selection through the numbers in reading order: Right from 10 is 11. */
    void moveSelection (int columns, int rows);

    //==============================================================================
    void cut();
    void copy();

    /** The number cut or copied, if any. */
    std::optional<int> getClipboard() const noexcept    { return clipboard; }
    bool isCut() const noexcept                         { return clipboardIsCut; }

    /** Pastes at the selected number: what was cut moves there (onto a bank,
        the two swap), what was copied is copied there (onto a bank, after the
        question). */
    bool canPaste() const;
    void paste();

    /** A bank dropped onto a number: moved there (onto a bank: swapped), or copied with copy. */
    void drop (int from, int to, bool copy);

    bool canDelete() const;
    void deleteSelected();

    void renameSelected (const juce::String& name);

    /** Does what tolva check --fix does (see fixCard), then lists the card again. */
    void fixProblems();

    //==============================================================================
    /** The question that a change which deletes or replaces a bank asks
        first: "Delete Bank 7 (Drums)?". */
    const std::optional<juce::String>& getQuestion() const noexcept    { return question; }
    void confirm();
    void cancel();

    bool canUndo() const noexcept                       { return canWrite() && ! undoSteps.empty(); }
    bool canRedo() const noexcept                       { return canWrite() && ! redoSteps.empty(); }

    /** Undoes the last change: a deleted or replaced bank comes back from its backup. */
    void undo();
    void redo();

    /** How the last change went, in plain words; empty when it went well. */
    const juce::String& getMessage() const noexcept     { return message; }

private:
    /** A change made, and the change that takes it back. */
    struct Step
    {
        CardChangeRequest made, undone;
    };

    enum class History { newChange, undoing, redoing };

    const juce::File card;
    const Runner runner;
    CardListing listing;
    bool gone = false, busy = false;
    int selected = 1;
    std::optional<int> clipboard;
    bool clipboardIsCut = false;
    std::optional<juce::String> question;
    std::optional<CardChangeRequest> asked;
    std::vector<Step> undoSteps, redoSteps;
    juce::String message;

    /** Makes a change, asking first when it deletes or replaces a bank. */
    void request (const CardChangeRequest& change);
    void make (const CardChangeRequest& change, History history);
    void changeMade (const CardChangeRequest& change, const CardChangeResult& result,
                     const juce::String& nameBefore, History history);
    void listed (const CardListing& newListing);
    void changed();
};

} // namespace Vesk
