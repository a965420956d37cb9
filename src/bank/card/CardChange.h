#pragma once

#include "bank/card/BankBackup.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Vesk
{

/** Changes of a card's banks, each made whole or not at all, in the way an
    export replaces a bank (see BankStaging): what is new is staged first in
    a hidden folder on the card, a journal is written whole, and only then is
    the card changed, by renames that the journal lists in order:

        <card>/.tolva-card-change/
            new/Bank 7/...   a copied bank, or new/info.txt, a new name
            old/1 ...        what the change took away (kept until the end)
            held             a bank on its way to another number (a swap)
            journal.N        the renames to make; N of them are made

    Each rename is whole or not at all, and the journal is renamed to count
    each one made, so that a change cut off (the process killed, the card
    pulled) is finished from where it stopped (see finishInterruptedCardChange):
    - no whole journal: the card was not touched; the change folder goes;
    - a whole journal: the renames left are made, then the change folder goes.
    Moves, swaps and renames are renames only: they take as long for a bank of
    eight long samples as for an empty one.

    A bank that a change deletes or replaces is first backed up on the
    computer (see backUpBank). A bank folder that is a symbolic link, or holds
    one, is never changed: tolva writes nothing through a link.

    Every change finishes one cut off earlier first. Steps are told to the
    export's step hook (see setExportStepHook): "stage folder", "stage <path>"
    (each file copied, its path inside the bank), "stage info.txt",
    "journal", "move 1", "move 2"... and "remove old". Called on any thread,
    one change on a card at a time. */

/** The hidden folder of a card change. */
inline const juce::String cardChangeFolderName { ".tolva-card-change" };

struct CardChangeRequest
{
    enum class Kind
    {
        move,       ///< bank from to the free number to
        swap,       ///< banks from and to trade numbers
        copy,       ///< bank from copied to to (over a bank there only with force)
        remove,     ///< bank from deleted
        rename,     ///< bank from given the name
        restore,    ///< the backup put back at its number (over a bank there, which is backed up)
        fixName     ///< a folder that differs from "Bank N" in case alone renamed "Bank N"
    };

    Kind kind = Kind::move;
    int from = 0, to = 0;
    bool force = false;
    juce::String name;
    std::optional<BankBackup> backup;
};

/** One thing a change does on the card, as --dry-run shows it. */
struct PlannedAction
{
    juce::String verb;      ///< "add", "replace", "remove" or "rename"
    juce::String path;      ///< relative to the card; a folder's ends with "/"
    juce::String newPath;   ///< what a rename names it
};

/** What a change would do, or why it cannot be made. */
struct CardChangePlan
{
    /** Why the change cannot be made, e.g. "Bank 7 is not on the card"; empty when it can. */
    juce::String refusal;

    std::vector<PlannedAction> actions;

    /** The renames that make the change, paths relative to the card. */
    std::vector<std::pair<juce::String, juce::String>> moves;

    /** What is copied into the change folder first: a folder copied whole as
        stagedPart, or info.txt written with the new name. */
    juce::File stagedFrom;
    juce::String stagedPart;

    /** The bank that the change deletes or replaces, to back up first. */
    std::optional<int> bankToBackUp;
    juce::File bankToBackUpFolder;

    bool canBeMade() const noexcept { return refusal.isEmpty(); }
};

/** How a change went. */
struct CardChangeResult
{
    enum class Status { ok, refused, readOnly, cardFull, couldNotWrite };

    Status status = Status::ok;

    /** What went wrong, in plain words: "Card is read-only", "Card full: 12 MB
        more needed", "Bank 7 is not on the card"...; empty when it went well. */
    juce::String message;

    /** The backup of the bank that the change deleted or replaced. */
    std::optional<BankBackup> backup;

    bool wasOk() const noexcept { return status == Status::ok; }
};

/** What the change would do on the card now, reading only. */
CardChangePlan planCardChange (const juce::File& card, const CardChangeRequest& request);

/** Makes the change (see above); on any failure the card is as it was, or,
    cut off after its journal, finished by the next change, listing or
    tolva check --fix. */
CardChangeResult makeCardChange (const juce::File& card, const CardChangeRequest& request);

/** Puts a backup back on its card at its number, byte for byte: the undo of
    the change that made it. */
CardChangeResult restoreBackup (const BankBackup& backup);

/** What a change cut off left on the card. */
struct InterruptedCardChange
{
    juce::File folder;
    bool committed = false;     ///< its journal is whole: finishing makes the change
    int movesLeft = 0;
};

std::optional<InterruptedCardChange> findInterruptedCardChange (const juce::File& card);

/** Finishes or undoes a change cut off (see above). True when nothing was
    left, or once it is finished and on the device. */
bool finishInterruptedCardChange (const juce::File& card);

} // namespace Vesk
