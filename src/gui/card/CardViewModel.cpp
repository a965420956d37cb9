/*
 * Turns what the user does with a card's banks into change requests, and each finished change into
 * an undo or redo step. An action passes through request, which may park it behind a question
 * until confirm or cancel, and then make. That runs the change and a fresh listing through the
 * runner, and hands the outcome to listed and changeMade. The busy flag is set before work is
 * handed over and cleared when it ends, and canWrite also refuses while a question is open, so one
 * change runs at a time. The work lambdas hold copies and a shared outcome, and do not touch the
 * model.
 */
#include "gui/card/CardViewModel.h"

#include "bank/card/BankNumber.h"
#include "bank/card/CardFix.h"
#include "bank/format/ModuleFormat.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace Vesk
{

namespace
{
    using Kind = CardChangeRequest::Kind;

    CardChangeRequest changeOf (Kind kind, int from, int to = 0)
    {
        CardChangeRequest change;
        change.kind = kind;
        change.from = from;
        change.to = to;
        return change;
    }

    CardChangeRequest restoring (const std::optional<BankBackup>& backup)
    {
        // Number 0 stands in when there is no backup to name.
        auto change = changeOf (Kind::restore, backup ? backup->number : 0);
        change.backup = backup;
        return change;
    }

    /** The change that takes a change back, now that it was made: a bank it
        deleted or replaced comes back from the backup it made. */
    CardChangeRequest undoOf (const CardChangeRequest& made, const CardChangeResult& result, const juce::String& nameBefore)
    {
        // A move from 3 to 7 is undone by a move from 7 to 3, while a swap is its own inverse. A
        // copy has two inverses: if it replaced a bank, that bank's backup is restored, otherwise
        // the copy at the target is removed.
        switch (made.kind)
        {
            case Kind::move:    return changeOf (Kind::move, made.to, made.from);
            case Kind::swap:    return made;
            case Kind::rename:
            {
                auto back = changeOf (Kind::rename, made.from);
                back.name = nameBefore;
                return back;
            }
            case Kind::copy:    return result.backup ? restoring (result.backup) : changeOf (Kind::remove, made.to);
            case Kind::remove:
            case Kind::restore:
            case Kind::fixName: break;
        }

        return restoring (result.backup);
    }
}

CardViewModel::CardViewModel (const juce::File& cardFolder, Runner runOffTheMessageThread)
    : card (cardFolder), runner (std::move (runOffTheMessageThread))
{
    // onChange is not set yet, so a runner that works in place finishes this first listing without
    // telling anyone.
    refresh();
}

const ListedBank* CardViewModel::bankAt (int number) const
{
    const auto found = std::find_if (listing.banks.begin(), listing.banks.end(),
                                     [number] (const ListedBank& bank) { return bank.number == number; });
    // The pointer leads into the listing and is good only until listed() replaces it, so take
    // copies of what must outlast a change.
    return found != listing.banks.end() ? &*found : nullptr;
}

bool CardViewModel::hasProblem (int number) const
{
    return ! problemsOf (number).empty();
}

std::vector<CardProblem> CardViewModel::problemsOf (int number) const
{
    std::vector<CardProblem> found;

    if (const auto* bank = bankAt (number))
        std::copy_if (listing.problems.begin(), listing.problems.end(), std::back_inserter (found), [bank] (const CardProblem& problem)
        {
            // The slash keeps one folder name from matching a longer one that begins with it:
            // "Bank 1" must not collect the problems of "Bank 10/...".
            return problem.path == bank->folderName || problem.path.startsWith (bank->folderName + "/");
        });

    return found;
}

juce::String CardViewModel::spaceText() const
{
    return shownBytes (listing.totalBytes - listing.freeBytes) + " used, " + shownBytes (listing.freeBytes)
           + " free of " + shownBytes (listing.totalBytes);
}

juce::String CardViewModel::bankText (int number) const
{
    const auto* bank = bankAt (number);
    return bankFolderName (number) + (bank != nullptr && bank->name.isNotEmpty() ? " (" + bank->name + ")" : juce::String());
}

void CardViewModel::refresh()
{
    // A call during other work is dropped, not queued; changes and fixes end with a listing of
    // their own.
    if (gone || busy)
        return;

    busy = true;
    auto read = std::make_shared<CardListing>();
    // The second lambda uses this, so the runner must not call it once the model is destroyed.
    runner ([read, folder = card] { *read = listCard (folder); },
            [this, read]
            {
                busy = false;
                listed (*read);
                changed();
            });
}

void CardViewModel::cardWentAway()
{
    // Nothing sets this back, so a model whose card went away stays closed to refreshes and
    // changes. The open question goes too, as it could no longer be carried out.
    gone = true;
    question.reset();
    asked.reset();
    changed();
}

void CardViewModel::listed (const CardListing& newListing)
{
    // An unreadable listing is not stored: the last readable one stays in place while the card
    // counts as gone.
    if (! newListing.readable)
    {
        cardWentAway();
        return;
    }

    listing = newListing;
}

void CardViewModel::changed()
{
    if (onChange != nullptr)
        onChange();
}

//==============================================================================
void CardViewModel::select (int number)
{
    selected = std::clamp (number, 1, ModuleFormat::maxBankNumber);
    changed();
}

void CardViewModel::moveSelection (int columns, int rows)
{
    // Down from 5 is 5 + 0 + 1 * 10 = 15. Up from 5 would be -5, which is no bank number, so the
    // selection stays where it is.
    const auto target = selected + columns + rows * numColumns;

    if (isBankNumber (target))
        select (target);
}

void CardViewModel::cut()
{
    if (bankAt (selected) != nullptr)
    {
        // Only the number is remembered and the card is untouched until the paste, which takes
        // whatever bank is at that number by then.
        clipboard = selected;
        clipboardIsCut = true;
        changed();
    }
}

void CardViewModel::copy()
{
    if (bankAt (selected) != nullptr)
    {
        clipboard = selected;
        clipboardIsCut = false;
        changed();
    }
}

bool CardViewModel::canPaste() const
{
    return canWrite() && clipboard && *clipboard != selected && bankAt (*clipboard) != nullptr;
}

void CardViewModel::paste()
{
    if (! canPaste())
        return;

    // Taken out first, because the reset below empties the clipboard.
    const auto from = *clipboard;

    // What was cut is pasted once; a copy may be pasted again.
    if (clipboardIsCut)
        clipboard.reset();

    drop (from, selected, ! clipboardIsCut);
}

void CardViewModel::drop (int from, int to, bool copyIt)
{
    if (! canWrite() || from == to || bankAt (from) == nullptr || ! isBankNumber (to))
        return;

    // Dropping 3 onto an empty 7 moves it, and onto a bank at 7 swaps the two, so neither case
    // loses a bank or needs a question. Only a copy can replace one.
    const auto onABank = bankAt (to) != nullptr;
    request (changeOf (copyIt ? Kind::copy : (onABank ? Kind::swap : Kind::move), from, to));
}

bool CardViewModel::canDelete() const
{
    return canWrite() && bankAt (selected) != nullptr;
}

void CardViewModel::deleteSelected()
{
    if (canDelete())
        request (changeOf (Kind::remove, selected));
}

void CardViewModel::renameSelected (const juce::String& name)
{
    if (! canWrite() || bankAt (selected) == nullptr)
        return;

    auto change = changeOf (Kind::rename, selected);
    change.name = name;
    request (change);
}

void CardViewModel::fixProblems()
{
    if (! canWrite())
        return;

    // Set before changed(), so that a listener already finds canWrite() false. A fix leaves the
    // undo and redo steps as they are.
    busy = true;
    message.clear();
    changed();

    struct Outcome
    {
        CardFixResult fixing;
        CardListing listing;
    };

    auto outcome = std::make_shared<Outcome>();
    runner ([outcome, folder = card]
            {
                outcome->fixing = fixCard (folder);
                outcome->listing = listCard (folder);
            },
            [this, outcome]
            {
                busy = false;
                listed (outcome->listing);

                if (outcome->fixing.numLeft > 0)
                    message = juce::String (outcome->fixing.numFixed) + " fixed, " + juce::String (outcome->fixing.numLeft)
                              + " left: see tolva check";

                changed();
            });
}

//==============================================================================
void CardViewModel::request (const CardChangeRequest& change)
{
    // Nothing is asked of the user for a change that the card cannot take.
    if (listing.readOnly)
    {
        message = "Card is read-only";
        changed();
        return;
    }

    const auto deletes = change.kind == Kind::remove;
    const auto replaces = change.kind == Kind::copy && bankAt (change.to) != nullptr;

    if (! deletes && ! replaces)
    {
        make (change, History::newChange);
        return;
    }

    // The force flag is stored with the request and so ends up in the undo step; a redo of a
    // replacing copy, which goes straight to make, still carries it.
    asked = change;
    asked->force = replaces;
    question = (deletes ? "Delete " + bankText (change.from) : "Replace " + bankText (change.to)) + "?";
    changed();
}

void CardViewModel::confirm()
{
    if (! asked)
        return;

    // Copied before asked is cleared, as make needs the request afterwards.
    const auto change = *asked;
    question.reset();
    asked.reset();
    make (change, History::newChange);
}

void CardViewModel::cancel()
{
    question.reset();
    asked.reset();
    changed();
}

void CardViewModel::undo()
{
    // The step stays on its stack until changeMade hears that the change succeeded.
    if (canUndo())
        make (undoSteps.back().undone, History::undoing);
}

void CardViewModel::redo()
{
    if (canRedo())
        make (redoSteps.back().made, History::redoing);
}

void CardViewModel::make (const CardChangeRequest& change, History history)
{
    busy = true;
    message.clear();
    changed();

    // The old name must be read now: by the time the change is done, the listing holds the new
    // one.
    const auto* bank = bankAt (change.from);
    const auto nameBefore = bank != nullptr ? bank->name : juce::String();

    struct Outcome
    {
        CardChangeResult result;
        CardListing listing;
    };

    auto outcome = std::make_shared<Outcome>();
    // The request is captured by value. On undo and redo it refers into a step that changeMade
    // pops, which a runner working in place does before make returns.
    runner ([outcome, change, folder = card]
            {
                outcome->result = makeCardChange (folder, change);
                outcome->listing = listCard (folder);
            },
            [this, outcome, change, nameBefore, history]
            {
                busy = false;
                listed (outcome->listing);
                changeMade (change, outcome->result, nameBefore, history);
                changed();
            });
}

void CardViewModel::changeMade (const CardChangeRequest& change, const CardChangeResult& result,
                                const juce::String& nameBefore, History history)
{
    message = result.message;

    // A failed change leaves the selection and both stacks alone, so a failed undo can be tried
    // again.
    if (! result.wasOk())
        return;

    // The selection follows the bank that the change put at a number.
    if (change.kind == Kind::move || change.kind == Kind::copy)
        selected = change.to;
    else if (change.kind == Kind::restore)
        selected = change.from;

    if (history == History::undoing)
    {
        // The step moves over whole, since redo needs only its made half.
        redoSteps.push_back (undoSteps.back());
        undoSteps.pop_back();
        return;
    }

    // A new change makes the undone ones obsolete. A redo drops just its own step, which is pushed
    // again below with an inverse built from this run's result, because deleting again yields its
    // own backup.
    if (history == History::newChange)
        redoSteps.clear();
    else
        redoSteps.pop_back();

    undoSteps.push_back ({ change, undoOf (change, result, nameBefore) });
}

} // namespace Vesk
