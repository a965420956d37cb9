/*
 * Plans a change to a card's banks as a list of renames, then carries it out through a journal
 * kept on the card. Planner only reads: it turns a request into actions to show, moves to make and
 * at most one bank to back up, or into a refusal. ChangeMaker plans, backs up, stages new content
 * in the change folder and commits the journal. From there finishInterruptedCardChange makes the
 * moves, so a fresh change and one resumed after a cut run the same code. Until the journal is
 * whole, the change has touched no bank.
 */
#include "bank/card/CardChange.h"

#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankStaging.h"
#include "bank/card/CardFiles.h"
#include "bank/card/CardListing.h"
#include "bank/card/DeviceSync.h"
#include "bank/format/ModuleFormat.h"
#include "bank/sample/SampleName.h"

#include <cstdio>

namespace Vesk
{

namespace
{
    using CardFiles::Kind;
    using ChangeKind = CardChangeRequest::Kind;
    using Moves = std::vector<std::pair<juce::String, juce::String>>;

    const juce::String journalHeader { "tolva card change" };
    // Written last, so a text that was cut short lacks it and is not taken for a whole journal.
    const juce::String journalEnd { "end" };
    const juce::String journalPrefix { "journal." };
    const juce::String newFolder { cardChangeFolderName + "/new" };
    const juce::String oldFolder { cardChangeFolderName + "/old" };
    // Holds one bank at a time: planSwap and planFixName each empty it again in their last move.
    const juce::String heldBank { cardChangeFolderName + "/held" };

    std::string pathOn (const juce::File& card, const juce::String& relative)
    {
        return CardFiles::childOf (card.getFullPathName().toStdString(), relative.toStdString());
    }

    std::string parentOf (const std::string& path)
    {
        return path.substr (0, path.find_last_of ('/'));
    }

    juce::File changeFolderOf (const juce::File& card)
    {
        return card.getChildFile (cardChangeFolderName);
    }

    /** The system makes a rename whole or not at all. */
    bool rename (const std::string& from, const std::string& to)
    {
        return std::rename (from.c_str(), to.c_str()) == 0;
    }

    //==============================================================================
    struct Journal
    {
        Moves moves;
        // Taken from the file's name, not its text, and at most moves.size(). It is also the index
        // of the next move to make.
        int movesMade = 0;
    };

    // The count lives in the name so that a single rename raises it: journal.1 becomes journal.2
    // once the second move is made, and the text is never rewritten.
    juce::File journalFile (const juce::File& changeFolder, int movesMade)
    {
        return changeFolder.getChildFile (journalPrefix + juce::String (movesMade));
    }

    /** A whole journal and how many of its moves are made; none when it is missing or was cut off while written. */
    std::optional<Journal> readJournal (const juce::File& changeFolder)
    {
        for (const auto& file : changeFolder.findChildFiles (juce::File::findFiles, false, journalPrefix + "*"))
        {
            const auto count = file.getFileName().fromFirstOccurrenceOf (journalPrefix, false, false);

            // Passes over journal.part, which stays behind when commit is cut off before its
            // rename.
            if (count.isEmpty() || ! count.containsOnly ("0123456789"))
                continue;

            auto lines = juce::StringArray::fromLines (file.loadFileAsString());
            lines.removeEmptyStrings();

            if (lines.size() < 2 || lines[0] != journalHeader || lines[lines.size() - 1] != journalEnd)
                return std::nullopt;

            Journal journal;
            journal.movesMade = count.getIntValue();

            for (int i = 1; i < lines.size() - 1; ++i)
            {
                const auto from = lines[i].upToFirstOccurrenceOf ("\t", false, false);
                const auto to = lines[i].fromFirstOccurrenceOf ("\t", false, false);

                // One line that does not parse rejects the whole journal, since making only some
                // of the moves would leave the change half done. A path with ".." is turned down
                // too, as it could lead out of the card.
                if (from.isEmpty() || to.isEmpty() || from.contains ("..") || to.contains (".."))
                    return std::nullopt;

                journal.moves.emplace_back (from, to);
            }

            // A count equal to the number of moves is valid: all are made and only the change
            // folder is left to remove. A higher one contradicts the text.
            if (journal.movesMade > (int) journal.moves.size())
                return std::nullopt;

            return journal;
        }

        return std::nullopt;
    }

    /** Written in full under another name first: a journal is either whole or absent. */
    bool commit (const juce::File& changeFolder, const Moves& moves)
    {
        auto text = journalHeader + "\n";

        for (const auto& [from, to] : moves)
            text << from << "\t" << to << "\n";

        text << journalEnd << "\n";
        // There are no digits after the prefix, so readJournal does not take this file for a
        // journal while it is being written.
        const auto written = changeFolder.getChildFile ("journal.part");

        // The order matters, and && stops at the first step that fails. The new folder is synced
        // before any journal exists, since a journal promises that what it moves is there. The
        // rename to journal.0 is what commits: from then on a change cut off is finished rather
        // than dropped.
        return syncToDevice (changeFolder.getChildFile ("new"))
               && mayTakeExportStep ("journal")
               && writeTextToDevice (written, text)
               && rename (written.getFullPathName().toStdString(), journalFile (changeFolder, 0).getFullPathName().toStdString())
               && syncToDevice (changeFolder);
    }

    // Must come after the last move, because it deletes the old parts together with new and the
    // journal. The card is synced afterwards, as the folder's own entry is in it.
    bool removeChangeFolder (const juce::File& card)
    {
        return mayTakeExportStep ("remove old")
               && CardFiles::removeTree (changeFolderOf (card).getFullPathName().toStdString())
               && syncToDevice (card);
    }

    /** Makes the moves not made yet, counting each in the journal's name. A
        move whose source is gone was made before the count was: a move's
        source is always there until it is made. */
    bool makeMoves (const juce::File& card, const Journal& journal)
    {
        const auto changeFolder = changeFolderOf (card);

        // Starts at the first move not counted. With three moves and journal.1 on the card, i runs
        // over 1 and 2.
        for (auto i = journal.movesMade; i < (int) journal.moves.size(); ++i)
        {
            const auto from = pathOn (card, journal.moves[(size_t) i].first);
            const auto to = pathOn (card, journal.moves[(size_t) i].second);

            // A missing source is passed over and only counted. After a rename both parent folders
            // are synced, because an entry leaves one and appears in the other. That comes before
            // the count below, so that the count does not get ahead of the moves on the device.
            if (CardFiles::kindOf (from) != Kind::missing
                && ! (mayTakeExportStep ("move " + juce::String (i + 1)) && rename (from, to)
                      && syncPathToDevice (parentOf (from)) && syncPathToDevice (parentOf (to))))
                return false;

            if (! (rename (journalFile (changeFolder, i).getFullPathName().toStdString(),
                           journalFile (changeFolder, i + 1).getFullPathName().toStdString())
                   && syncToDevice (changeFolder)))
                return false;
        }

        return true;
    }

    //==============================================================================
    juce::String shownFolder (const std::string& name)
    {
        return CardFiles::shownName (name) + "/";
    }

    // Lists what is in folder as "add" actions, each subfolder just before its own contents.
    // shownAs is the path the folder will have on the card and must end with a slash, as names are
    // appended to it directly.
    void addFilesOf (const std::string& folder, const juce::String& shownAs, std::vector<PlannedAction>& actions)
    {
        std::vector<CardFiles::Entry> entries = CardFiles::entriesOf (folder);
        // Sorted by the bytes of the names, so "10" stands before "2".
        std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });

        for (const auto& entry : entries)
        {
            const auto path = shownAs + CardFiles::shownName (entry.name);

            if (entry.kind == Kind::folder)
            {
                actions.push_back ({ "add", path + "/", {} });
                addFilesOf (CardFiles::childOf (folder, entry.name), path + "/", actions);
            }
            else
            {
                actions.push_back ({ "add", path, {} });
            }
        }
    }

    // Works out one plan without writing to the card. Its steps add to the shared result and
    // mostly carry on after a refusal; plan() then drops the actions and moves they gathered. It
    // is good for one plan() call, since result and numOldParts are not reset, and request is held
    // by reference, so it must outlive the Planner.
    class Planner
    {
    public:
        Planner (const juce::File& cardToChange, const CardChangeRequest& requested)
            : card (cardToChange), request (requested), folders (bankFoldersOn (cardToChange))
        {
        }

        CardChangePlan plan()
        {
            switch (request.kind)
            {
                case ChangeKind::move:       planMove(); break;
                case ChangeKind::swap:       planSwap(); break;
                case ChangeKind::copy:       planCopy(); break;
                case ChangeKind::remove:     planRemove(); break;
                case ChangeKind::rename:     planRename(); break;
                case ChangeKind::restore:    planRestore(); break;
                case ChangeKind::fixName:    planFixName(); break;
            }

            if (! result.canBeMade())
            {
                result.actions.clear();
                result.moves.clear();
            }

            return result;
        }

    private:
        const juce::File card;
        const CardChangeRequest& request;
        // The banks found when the Planner was made, by number. A folder's name can differ from
        // bankName (number) in case, so moves start from the name held here.
        const std::map<int, FoundBankFolder> folders;
        CardChangePlan result;
        int numOldParts = 0;

        void refuse (const juce::String& reason)
        {
            if (result.refusal.isEmpty())
                result.refusal = reason;
        }

        static juce::String bankName (int number)   { return bankFolderName (number); }

        /** The folder of a bank that must be on the card, and may be changed. */
        std::string existing (int number)
        {
            const auto found = folders.find (number);

            // The empty name returned here goes on into later steps, but the refusal makes plan()
            // drop what they build from it.
            if (found == folders.end())
            {
                refuse (bankName (number) + " is not on the card");
                return {};
            }

            // Tested first, so that linksIn is not asked to search through a link.
            if (found->second.kind == Kind::link)
                refuse (bankName (number) + " is a symbolic link: tolva changes nothing through it");
            else if (const auto links = CardFiles::linksIn (pathOn (card, found->second.name)); ! links.empty())
                refuse (bankName (number) + " holds a symbolic link (" + CardFiles::shownName (found->second.name) + "/"
                        + CardFiles::shownName (links.front()) + "): tolva changes nothing through it");

            return found->second.name;
        }

        /** Clears the way for a bank at this number: nothing there, or, with force, the bank there backed up and moved out. */
        void clearTarget (int number, bool force)
        {
            if (folders.count (number) == 0)
                return;

            if (! force)
            {
                refuse (bankName (number) + " is on the card already: --force replaces it, keeping a backup");
                return;
            }

            const auto folder = existing (number);
            result.bankToBackUp = number;
            result.bankToBackUpFolder = juce::File (pathOn (card, folder));
            result.actions.push_back ({ "remove", shownFolder (folder), {} });
            // Must be added before the caller's own move to this number: a rename onto a folder
            // with files in it would fail.
            moveOut (juce::String (folder));
        }

        // Parks the path in the old folder, the first as old/1, the next as old/2. Nothing is
        // deleted until the moves are made, so a cut in between loses no part of the bank.
        void moveOut (const juce::String& path)
        {
            result.moves.emplace_back (path, oldFolder + "/" + juce::String (++numOldParts));
        }

        void checkNumbersDiffer()
        {
            if (request.from == request.to)
                refuse (bankName (request.from) + " is " + bankName (request.to) + " already");
        }

        void planMove()
        {
            checkNumbersDiffer();
            const auto from = existing (request.from);
            clearTarget (request.to, request.force);
            result.actions.push_back ({ "rename", shownFolder (from), bankName (request.to) + "/" });
            result.moves.emplace_back (juce::String (from), bankName (request.to));
        }

        void planSwap()
        {
            checkNumbersDiffer();
            const auto a = existing (request.from);
            const auto b = existing (request.to);
            result.actions.push_back ({ "rename", shownFolder (a), bankName (request.to) + "/" });
            result.actions.push_back ({ "rename", shownFolder (b), bankName (request.from) + "/" });
            // Two banks cannot trade names directly, so one waits in held. For 3 and 7: Bank 3 to
            // held, Bank 7 to Bank 3, held to Bank 7. In any other order a move would meet a name
            // still in use.
            result.moves = { { juce::String (a), heldBank }, { juce::String (b), bankName (request.from) },
                             { heldBank, bankName (request.to) } };
        }

        // Plans a folder to be copied into new and then moved to its number. The actions show the
        // final paths, while the move starts in the change folder. The caller clears the number
        // first, so that the old bank's move comes before this one.
        void stageBank (const std::string& from, int number)
        {
            result.stagedFrom = juce::File (juce::String (from));
            result.stagedPart = bankName (number);
            result.actions.push_back ({ "add", bankName (number) + "/", {} });
            addFilesOf (from, bankName (number) + "/", result.actions);
            result.moves.emplace_back (newFolder + "/" + bankName (number), bankName (number));
        }

        void planCopy()
        {
            checkNumbersDiffer();
            const auto from = existing (request.from);
            clearTarget (request.to, request.force);

            // stageBank reads the source folder, and after a refusal there may be none to read.
            if (result.canBeMade())
                stageBank (pathOn (card, from), request.to);
        }

        void planRestore()
        {
            if (! request.backup || ! request.backup->bankCopy().isDirectory())
            {
                refuse ("the backup is gone");
                return;
            }

            // Force is given whatever the request says: a bank now at this number gets a backup of
            // its own and moves out.
            clearTarget (request.backup->number, true);

            if (result.canBeMade())
                stageBank (request.backup->bankCopy().getFullPathName().toStdString(), request.backup->number);
        }

        void planRemove()
        {
            const auto folder = existing (request.from);
            result.bankToBackUp = request.from;
            result.bankToBackUpFolder = juce::File (pathOn (card, folder));
            result.actions.push_back ({ "remove", shownFolder (folder), {} });
            moveOut (juce::String (folder));
        }

        // Changes only info.txt inside the bank, so there is no bank to back up. With a file there
        // already, the moves are Bank 7/info.txt to old/1, then new/info.txt to Bank 7/info.txt.
        void planRename()
        {
            const auto folder = juce::String (existing (request.from));
            const auto info = folder + "/" + BankLayout::infoFileName;
            const auto hasInfo = CardFiles::kindOf (pathOn (card, info)) != Kind::missing;

            if (CardFiles::kindOf (pathOn (card, info)) == Kind::folder)
                refuse (info + " is a folder");

            // The check flags a name the module cannot show; a rename never writes one.
            if (isLongerThanAName (request.name))
                refuse ("a bank name is at most " + juce::String (ModuleFormat::maxNameLength) + " characters");

            if (request.name.containsAnyOf ("\r\n"))
                refuse ("a bank name holds no line break");

            result.actions.push_back ({ hasInfo ? "replace" : "add", info, {} });

            if (hasInfo)
                moveOut (info);

            // stagedFrom stays unset: stage() writes this file from the request's name instead of
            // copying it.
            result.stagedPart = BankLayout::infoFileName;
            result.moves.emplace_back (newFolder + "/" + BankLayout::infoFileName, info);
        }

        void planFixName()
        {
            const auto folder = existing (request.from);

            // The name is compared as found on the card, so "bank 7" goes on and "Bank 7" is
            // refused.
            if (juce::String (folder) == bankName (request.from))
                refuse (bankName (request.from) + " is named as the module reads it already");

            result.actions.push_back ({ "rename", shownFolder (folder), bankName (request.from) + "/" });

            // Through another name: a file system that takes both names for one may not rename it onto itself.
            result.moves = { { juce::String (folder), heldBank }, { heldBank, bankName (request.from) } };
        }
    };

    //==============================================================================
    CardChangeResult failure (CardChangeResult::Status status, const juce::String& message)
    {
        CardChangeResult result;
        result.status = status;
        result.message = message;
        return result;
    }

    bool isReadOnly (const juce::File& card)
    {
        return ! card.hasWriteAccess() || isOnReadOnlyVolume (card);
    }

    /** Exports cut off beside any bank are finished first: a bank must not move away from its own staging folder. */
    bool finishInterruptedExports (const juce::File& card)
    {
        auto allFinished = true;

        // The call stands before && allFinished so that the remaining exports are still tried
        // after one has failed.
        for (const auto& folder : card.findChildFiles (juce::File::findDirectories, false, ".*", juce::File::FollowSymlinks::no))
            if (const auto bankFolder = BankStaging::bankFolderOf (folder))
                allFinished = finishInterruptedExport (*bankFolder) && allFinished;

        return allFinished;
    }

    /** At least what the change folder takes: the staged copy and the change's own folders and journal. */
    juce::int64 bytesNeeded (const CardChangePlan& plan, juce::int64 unit)
    {
        constexpr int ownFoldersAndFiles = 4;   // the change folder, new, old, the journal
        // A plan that copies no folder still counts one unit, room for a new info.txt. With units
        // of 32768 bytes that makes 1 + 4 units, or 163840 bytes.
        const auto staged = plan.stagedFrom.isDirectory() ? CardFiles::bytesTaken (plan.stagedFrom.getFullPathName().toStdString(), unit)
                                                          : unit;
        return staged + ownFoldersAndFiles * unit;
    }

    // The bytes missing; none when there is room, but also when the volume's space is not known.
    // The change is then tried, and may still fail as it writes.
    std::optional<juce::int64> bytesShort (const juce::File& card, const CardChangePlan& plan)
    {
        const auto space = spaceOnVolume (card);

        if (! space)
            return std::nullopt;

        const auto needed = bytesNeeded (plan, space->allocationUnit);
        return needed > space->bytesFree ? std::optional (needed - space->bytesFree) : std::nullopt;
    }

    class ChangeMaker
    {
    public:
        ChangeMaker (const juce::File& cardToChange, const CardChangeRequest& requested)
            : card (cardToChange), request (requested), changeFolder (changeFolderOf (cardToChange))
        {
        }

        CardChangeResult make()
        {
            if (! card.isDirectory())
                return failure (Status::refused, "no such card folder");

            if (isReadOnly (card))
                return failure (Status::readOnly, "Card is read-only");

            // Comes before planning, because finishing an earlier change can alter which banks are
            // on the card. It also clears the change folder that this change is about to use.
            if (! finishInterruptedCardChange (card) || ! finishInterruptedExports (card))
                return failure (Status::couldNotWrite, "a change cut off earlier could not be finished");

            const auto plan = planCardChange (card, request);

            if (! plan.canBeMade())
                return failure (Status::refused, plan.refusal);

            if (const auto shortBy = bytesShort (card, plan))
                return failure (Status::cardFull, describeCardFull (*shortBy));

            CardChangeResult result;

            if (plan.bankToBackUp)
            {
                // Must succeed before anything is staged, as the moves later take this bank off
                // the card.
                result.backup = backUpBank (card, *plan.bankToBackUp, plan.bankToBackUpFolder);

                if (! result.backup)
                    return failure (Status::couldNotWrite, "could not back up " + bankFolderName (*plan.bankToBackUp)
                                                           + " on this computer: nothing was changed");
            }

            if (! stage (plan) || ! commit (changeFolder, plan.moves))
            {
                CardFiles::removeTree (changeFolder.getFullPathName().toStdString());
                syncToDevice (card);

                // Measured again with the change folder removed, to tell a full card from other
                // failures to write.
                if (const auto shortBy = bytesShort (card, plan))
                    return failure (Status::cardFull, describeCardFull (*shortBy));

                return failure (Status::couldNotWrite, "could not write the card: nothing was changed");
            }

            // The journal just committed is read back and played like one found after a cut. On
            // failure it is left in place, since it is what a later run needs to go on.
            if (! finishInterruptedCardChange (card))
                return failure (Status::couldNotWrite, "the change was cut off: tolva check --fix finishes it");

            return result;
        }

    private:
        using Status = CardChangeResult::Status;

        const juce::File card;
        const CardChangeRequest& request;
        const juce::File changeFolder;

        // new/Bank 7 for a bank, new/info.txt for a name. It must match the source of the move
        // that the plan holds for it.
        juce::File stagedPart (const CardChangePlan& plan) const
        {
            return changeFolder.getChildFile ("new").getChildFile (plan.stagedPart);
        }

        bool stage (const CardChangePlan& plan)
        {
            CardFiles::removeTree (changeFolder.getFullPathName().toStdString());

            // old is made now because the moves rename into it, and a rename creates no folders.
            // The change folder and the card are both synced, as each has gained an entry.
            if (! (mayTakeExportStep ("stage folder")
                   && changeFolder.getChildFile ("new").createDirectory().wasOk()
                   && changeFolder.getChildFile ("old").createDirectory().wasOk()
                   && syncToDevice (changeFolder) && syncToDevice (card)))
                return false;

            if (request.kind == ChangeKind::rename)
                return mayTakeExportStep ("stage " + BankLayout::infoFileName) && BankLayout::writeBankInfo (stagedPart (plan), request.name);

            // Moves, swaps, removals and fixed names copy nothing; the empty folders are enough
            // for their journal.
            if (plan.stagedPart.isEmpty())
                return true;

            const auto copied = CardFiles::copyTree (plan.stagedFrom.getFullPathName().toStdString(),
                                                     stagedPart (plan).getFullPathName().toStdString(),
                                                     [] (const std::string& path) { return mayTakeExportStep ("stage " + CardFiles::shownName (path)); });

            // A restore is compared with its backup before the journal is written, so a copy that
            // differs ends the change with the card's banks untouched. The backup is there to
            // read, as planRestore refuses without one.
            return copied && (request.kind != ChangeKind::restore || matchesBackup (*request.backup, stagedPart (plan)));
        }
    };
}

CardChangePlan planCardChange (const juce::File& card, const CardChangeRequest& request)
{
    return Planner (card, request).plan();
}

CardChangeResult makeCardChange (const juce::File& card, const CardChangeRequest& request)
{
    return ChangeMaker (card, request).make();
}

CardChangeResult restoreBackup (const BankBackup& backup)
{
    CardChangeRequest request;
    request.kind = CardChangeRequest::Kind::restore;
    // Equal numbers are fine here: planRestore takes the number from the backup and does not call
    // checkNumbersDiffer.
    request.from = request.to = backup.number;
    request.backup = backup;
    return makeCardChange (backup.card, request);
}

std::optional<InterruptedCardChange> findInterruptedCardChange (const juce::File& card)
{
    const auto folder = changeFolderOf (card);

    if (CardFiles::kindOf (folder.getFullPathName().toStdString()) != Kind::folder)
        return std::nullopt;

    InterruptedCardChange interrupted;
    interrupted.folder = folder;

    if (const auto journal = readJournal (folder))
    {
        interrupted.committed = true;
        // Three moves and journal.1 give 2. Zero means that only the change folder is left to
        // remove.
        interrupted.movesLeft = (int) journal->moves.size() - journal->movesMade;
    }

    return interrupted;
}

bool finishInterruptedCardChange (const juce::File& card)
{
    if (! findInterruptedCardChange (card))
        return true;

    // Without a journal the change folder is simply removed. With one it goes only after makeMoves
    // succeeds, because new may still hold staged content and the journal is needed to go on. If
    // the removal itself is cut off, the next call takes away the rest.
    const auto journal = readJournal (changeFolderOf (card));
    return (! journal || makeMoves (card, *journal)) && removeChangeFolder (card);
}

} // namespace Vesk
