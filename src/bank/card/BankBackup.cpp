/*
 * Copies a bank folder into a timestamped folder of its own, proves the copy by checksum, and
 * later lists such folders or compares a bank with one. There is no central index: each backup
 * holds the copy, a checksum list and an about file, and every listing reads the about files
 * afresh from disk. backUpBank writes the about file last, and a folder without a readable one
 * isn't listed. Pruning works from that same listing, so it runs only once the new backup is
 * whole.
 */
#include "bank/card/BankBackup.h"

#include "bank/card/BankLayout.h"
#include "bank/card/BankReading.h"
#include "bank/card/CardFiles.h"

namespace Vesk
{

namespace
{
    const juce::String aboutFileName { "about.json" };
    const juce::String checksumsFileName { "checksums" };
    const juce::String bankCopyName { "bank" };

    /** Each file's checksum by its shown path, one "checksum  path" a line. */
    juce::String checksumsText (const std::map<std::string, juce::String>& checksums)
    {
        juce::String text;

        for (const auto& [path, checksum] : checksums)
            text << checksum << "  " << CardFiles::shownName (path) << "\n";

        return text;
    }

    // Counts files at every depth, but doesn't follow links, so nothing outside the folder adds to
    // its size.
    juce::int64 bytesOf (const juce::File& folder)
    {
        juce::int64 bytes = 0;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            bytes += file.getSize();

        return bytes;
    }

    std::optional<BankBackup> readBackup (const juce::File& folder)
    {
        const auto about = juce::JSON::parse (folder.getChildFile (aboutFileName));
        const auto number = about.getProperty ("number", 0);

        // Other folders here, or a backup cut off before its about file was written, are passed
        // over rather than reported.
        if (! about.isObject() || ! number.isInt() || ! folder.getChildFile (bankCopyName).isDirectory())
            return std::nullopt;

        BankBackup backup;
        // The folder is where the backup was found, not a stored path, so the backups can be moved
        // together.
        backup.folder = folder;
        backup.card = juce::File (about.getProperty ("card", {}).toString());
        backup.number = (int) number;
        backup.name = about.getProperty ("name", {}).toString();
        backup.made = juce::Time ((juce::int64) about.getProperty ("made", 0));
        return backup;
    }

    bool writeAbout (const BankBackup& backup)
    {
        auto about = std::make_unique<juce::DynamicObject>();
        about->setProperty ("card", backup.card.getFullPathName());
        about->setProperty ("number", backup.number);
        about->setProperty ("name", backup.name);
        about->setProperty ("made", backup.made.toMilliseconds());
        // The var takes over the released object and frees it by reference count.
        return backup.folder.getChildFile (aboutFileName).replaceWithText (juce::JSON::toString (juce::var (about.release())));
    }

    /** Drops the oldest backups, never the one kept, while they take more than the limit together. */
    void pruneBackups (const BankBackup& kept)
    {
        auto backups = listBackups();
        juce::int64 total = 0;

        for (const auto& backup : backups)
            total += bytesOf (backup.folder);

        // Walks from the back because listBackups puts the newest first. With 500, 400 and 300
        // MiB, newest to oldest, the total of 1200 exceeds 1024, so the 300 goes and the loop ends
        // at 900. The kept backup is skipped but still counts, so a very large one can push out
        // all the others.
        for (auto oldest = backups.rbegin(); oldest != backups.rend() && total > backupsLimitBytes; ++oldest)
        {
            if (oldest->folder == kept.folder)
                continue;

            total -= bytesOf (oldest->folder);
            oldest->folder.deleteRecursively();
        }
    }
}

juce::File BankBackup::bankCopy() const
{
    return folder.getChildFile (bankCopyName);
}

juce::File backupsFolder()
{
    // An unset, empty or relative value falls back to the default.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                             : juce::File ("~/.local/share");
    return base.getChildFile ("vesk-tolva-bank-maker").getChildFile ("backups");
}

std::optional<BankBackup> backUpBank (const juce::File& card, int number, const juce::File& bankFolder)
{
    BankBackup backup;
    backup.card = card;
    backup.number = number;
    backup.made = juce::Time::getCurrentTime();

    // An info file that can't be read doesn't stop the backup; only the name depends on it.
    juce::MemoryBlock info;
    BankLayout::infoFile (bankFolder).loadFileAsData (info);
    backup.name = bankNameFromInfo (info);

    // Milliseconds are padded to three digits, 7 becoming 007, so that names compare as text in
    // time order within a second.
    const auto stamp = backup.made.formatted ("%Y%m%d-%H%M%S-") + juce::String (backup.made.getMilliseconds()).paddedLeft ('0', 3);
    backup.folder = backupsFolder().getNonexistentChildFile (stamp + " Bank " + juce::String (number), {}, false);

    const auto onCard = CardFiles::checksumsOf (bankFolder.getFullPathName().toStdString());

    // The order matters: the card is summed before copying, onCard is dereferenced only after its
    // check, and the copy is read back before anything vouches for it. The explicit "\n" keeps the
    // stored list identical to checksumsText, which matchesBackup compares character for
    // character.
    auto kept = onCard.has_value()
                && backup.folder.createDirectory().wasOk()
                && CardFiles::copyTree (bankFolder.getFullPathName().toStdString(), backup.bankCopy().getFullPathName().toStdString())
                && CardFiles::checksumsOf (backup.bankCopy().getFullPathName().toStdString()) == onCard
                && backup.folder.getChildFile (checksumsFileName).replaceWithText (checksumsText (*onCard), false, false, "\n")
                && writeAbout (backup);

    if (! kept)
    {
        backup.folder.deleteRecursively();
        return std::nullopt;
    }

    pruneBackups (backup);
    return backup;
}

std::vector<BankBackup> listBackups()
{
    std::vector<BankBackup> backups;

    for (const auto& folder : backupsFolder().findChildFiles (juce::File::findDirectories, false))
        if (const auto backup = readBackup (folder))
            backups.push_back (*backup);

    // pruneBackups relies on this order; equal times are settled by folder name.
    std::sort (backups.begin(), backups.end(), [] (const BankBackup& a, const BankBackup& b)
    {
        return a.made != b.made ? a.made > b.made : a.folder.getFileName() > b.folder.getFileName();
    });

    return backups;
}

bool matchesBackup (const BankBackup& backup, const juce::File& copy)
{
    // The map yields paths in sorted order, so equal files give equal text; a missing, extra or
    // renamed file makes it differ.
    const auto checksums = CardFiles::checksumsOf (copy.getFullPathName().toStdString());
    return checksums && checksumsText (*checksums) == backup.folder.getChildFile (checksumsFileName).loadFileAsString();
}

} // namespace Vesk
