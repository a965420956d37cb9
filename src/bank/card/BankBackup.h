#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Vesk
{

/** A bank kept on the computer before a card change deleted or replaced it:
    its folder's files byte for byte, with their checksums and where it came
    from, so that it can be put back (see restoreBackup in CardChange.h). */
struct BankBackup
{
    juce::File folder;      ///< the backup's own folder, under backupsFolder()
    juce::File card;        ///< the card the bank was on
    int number = 0;         ///< the bank's number there
    juce::String name;      ///< the bank's name (its info.txt), as it was
    juce::Time made;

    /** The copy of the bank folder inside the backup. */
    juce::File bankCopy() const;
};

/** Where backups are kept: $XDG_DATA_HOME/vesk-tolva-bank-maker/backups, or
    ~/.local/share/vesk-tolva-bank-maker/backups without it. */
juce::File backupsFolder();

/** How much the backups may take together before the oldest go. */
inline constexpr juce::int64 backupsLimitBytes = (juce::int64) 1 << 30;

/** Copies the bank folder into a new backup and checks every file's checksum
    against the card's; only a backup that matches is kept. Then drops the
    oldest backups while all of them take more than backupsLimitBytes,
    never the new one. None when the backup could not be made whole. Any
    thread; it reads the whole bank. */
std::optional<BankBackup> backUpBank (const juce::File& card, int number, const juce::File& bankFolder);

/** Every backup, newest first. */
std::vector<BankBackup> listBackups();

/** Whether a copy of a bank holds exactly the files that the backup checked, byte for byte. */
bool matchesBackup (const BankBackup& backup, const juce::File& copy);

} // namespace Vesk
