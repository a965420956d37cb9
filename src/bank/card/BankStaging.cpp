/*
 * Replaces a bank's parts by renames that can be resumed from what lies on the card. For one
 * export the order is create, writing the parts to where stagedPart points, commit, then swapIn,
 * which ends with remove. The journal is the turning point: findInterruptedExport reads it back,
 * and finishInterruptedExport goes on to swapIn when it is whole and to remove when it is not. No
 * progress is kept in memory; the only shared state there is the step hook, behind its lock.
 */
#include "bank/card/BankStaging.h"

#include "bank/card/BankLayout.h"
#include "bank/card/DeviceSync.h"

#include <cstdio>
#include <mutex>

namespace Vesk
{

namespace
{
    const juce::String stagingSuffix { ".tolva-staging" };
    const juce::String journalHeader { "tolva staged bank" };
    const juce::String journalEnd { "end" };

    std::mutex hookLock;
    std::shared_ptr<const ExportStepHook> installedHook;

    juce::File newFolderOf (const juce::File& staging)      { return staging.getChildFile ("new"); }
    juce::File oldFolderOf (const juce::File& staging)      { return staging.getChildFile ("old"); }
    juce::File journalOf (const juce::File& staging)        { return staging.getChildFile ("journal"); }

    bool isPartName (const juce::String& name)
    {
        return name == BankLayout::infoFileName || BankLayout::channelOfFolderName (name).has_value();
    }

    /** The parts a whole journal names; none when it is missing or was cut off while written. */
    std::optional<juce::StringArray> readJournal (const juce::File& staging)
    {
        const auto journal = journalOf (staging);

        if (! journal.existsAsFile())
            return std::nullopt;

        auto lines = juce::StringArray::fromLines (journal.loadFileAsString());
        lines.removeEmptyStrings();

        // At least two lines are required, so that the header and the end are separate lines. A
        // journal with no parts between them is whole, and swapping it in only removes the staging
        // folder.
        if (lines.size() < 2 || lines[0] != journalHeader || lines[lines.size() - 1] != journalEnd)
            return std::nullopt;

        // For the header, "1", "info.txt" and the end, size is 4, so two names are taken from
        // index 1.
        const juce::StringArray parts (lines.begin() + 1, lines.size() - 2);

        // The names become paths below the bank folder, so a single foreign one, such as "9",
        // makes the whole journal count for nothing.
        for (const auto& part : parts)
            if (! isPartName (part))
                return std::nullopt;

        return parts;
    }

    /** The system makes a rename whole or not at all. */
    bool rename (const juce::File& from, const juce::File& to)
    {
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    bool move (const juce::File& from, const juce::File& to, const juce::String& step)
    {
        // The hook is asked first: a step it refuses leaves both paths as they were.
        return mayTakeExportStep (step) && rename (from, to);
    }

    bool syncAll (std::initializer_list<juce::File> folders)
    {
        auto allSynced = true;

        // syncToDevice stands before the && so that the remaining folders are still synced after
        // one has failed.
        for (const auto& folder : folders)
            allSynced = syncToDevice (folder) && allSynced;

        return allSynced;
    }

    /** Moves one part in, what stands in its place first moved to old/. Does
        nothing for a part that is in already. */
    bool swapPartIn (const juce::File& bankFolder, const juce::File& staging, const juce::String& part)
    {
        const auto staged = newFolderOf (staging).getChildFile (part);

        // This lets a resumed swap find its place: a part gone from new/ was renamed into the bank
        // folder earlier.
        if (! staged.exists())
            return true;

        const auto target = bankFolder.getChildFile (part);

        // Nothing stands here when the old bank lacked the part, or when an earlier swap was cut
        // off between the two renames. The old part is then in old/ already, and only the second
        // rename is left to do.
        if (target.exists())
        {
            // Only a card changed by hand holds an old part twice; both are kept until the staging folder goes.
            const auto aside = oldFolderOf (staging).getChildFile (part).getNonexistentSibling (false);

            if (! move (target, aside, "swap out " + part))
                return false;
        }

        return move (staged, target, "swap in " + part)
               && syncAll ({ bankFolder, oldFolderOf (staging), newFolderOf (staging) });
    }
}

namespace BankStaging
{

juce::File stagingFolderOf (const juce::File& bankFolder)
{
    return bankFolder.getSiblingFile ("." + bankFolder.getFileName() + stagingSuffix);
}

std::optional<juce::File> bankFolderOf (const juce::File& stagingFolder)
{
    const auto name = stagingFolder.getFileName();

    // The length test refuses a name with nothing between the dot and the suffix.
    if (! name.startsWith (".") || ! name.endsWith (stagingSuffix) || name.length() <= 1 + stagingSuffix.length())
        return std::nullopt;

    // ".Bank 5.tolva-staging" has 21 characters and the suffix 14, so characters 1 to 6 are kept:
    // "Bank 5".
    return stagingFolder.getSiblingFile (name.substring (1, name.length() - stagingSuffix.length()));
}

juce::File stagedPart (const juce::File& stagingFolder, const juce::String& part)
{
    return newFolderOf (stagingFolder).getChildFile (part);
}

bool create (const juce::File& bankFolder)
{
    const auto staging = stagingFolderOf (bankFolder);

    // The journal is not consulted here, so a committed export must be finished before this call:
    // its old and new parts would be deleted with the folder.
    if (staging.exists() && ! staging.deleteRecursively())
        return false;

    // The staging folder is synced for its two new entries, and its parent for the entry of the
    // staging folder itself.
    return mayTakeExportStep ("stage folder")
           && newFolderOf (staging).createDirectory().wasOk()
           && oldFolderOf (staging).createDirectory().wasOk()
           && syncAll ({ staging, staging.getParentDirectory() });
}

bool commit (const juce::File& bankFolder, const juce::StringArray& parts)
{
    const auto staging = stagingFolderOf (bankFolder);
    const auto journal = journalOf (staging);
    // readJournal does not look for this name, so an export cut off before the rename is rolled
    // back.
    const auto written = journal.getSiblingFile ("journal.part");
    const auto text = journalHeader + "\n" + parts.joinIntoString ("\n") + "\n" + journalEnd + "\n";

    // Written in full under another name first: a journal is either whole or absent.
    return syncToDevice (newFolderOf (staging))
           && mayTakeExportStep ("journal")
           && writeTextToDevice (written, text)
           && rename (written, journal)
           && syncToDevice (staging);
}

bool swapIn (const juce::File& bankFolder)
{
    const auto staging = stagingFolderOf (bankFolder);
    const auto parts = readJournal (staging);

    if (! parts || ! (bankFolder.isDirectory() || bankFolder.createDirectory().wasOk()))
        return false;

    // A removal cut off midway can have deleted old/ while the journal is still there.
    if (! oldFolderOf (staging).isDirectory() && ! oldFolderOf (staging).createDirectory().wasOk())
        return false;

    // Stops at the first part that fails. Parts already in stay in, and a later call passes over
    // them and carries on.
    for (const auto& part : *parts)
        if (! swapPartIn (bankFolder, staging, part))
            return false;

    // The old parts are deleted only after the folders holding the new ones have been synced; if
    // that fails, the staging folder stays.
    return syncAll ({ bankFolder, bankFolder.getParentDirectory() }) && remove (bankFolder);
}

bool remove (const juce::File& bankFolder)
{
    const auto staging = stagingFolderOf (bankFolder);

    return mayTakeExportStep ("remove old")
           && staging.deleteRecursively()
           && syncToDevice (staging.getParentDirectory());
}

} // namespace BankStaging

std::optional<InterruptedExport> findInterruptedExport (const juce::File& bankFolder)
{
    const auto staging = BankStaging::stagingFolderOf (bankFolder);

    if (! staging.isDirectory())
        return std::nullopt;

    InterruptedExport interrupted;
    interrupted.bankFolder = bankFolder;
    interrupted.stagingFolder = staging;

    if (const auto parts = readJournal (staging))
    {
        interrupted.committed = true;

        // With "1", "2" and "info.txt" in the journal and "1" already swapped in, "2" and
        // "info.txt" are listed. The list can be empty while committed is true: only the removal
        // is left then.
        for (const auto& part : *parts)
            if (BankStaging::stagedPart (staging, part).exists())
                interrupted.partsLeft.add (part);
    }

    return interrupted;
}

bool finishInterruptedExport (const juce::File& bankFolder)
{
    const auto interrupted = findInterruptedExport (bankFolder);

    if (! interrupted)
        return true;

    return interrupted->committed ? BankStaging::swapIn (bankFolder) : BankStaging::remove (bankFolder);
}

void setExportStepHook (ExportStepHook hook)
{
    const std::lock_guard<std::mutex> lock (hookLock);
    installedHook = hook != nullptr ? std::make_shared<const ExportStepHook> (std::move (hook)) : nullptr;
}

bool mayTakeExportStep (const juce::String& step)
{
    // The hook is copied under the lock and called outside it, so a hook may call
    // setExportStepHook without deadlock, and one replaced during its call lives until it returns.
    std::shared_ptr<const ExportStepHook> hook;

    {
        const std::lock_guard<std::mutex> lock (hookLock);
        hook = installedHook;
    }

    return hook == nullptr || (*hook) (step);
}

} // namespace Vesk
