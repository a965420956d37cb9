#pragma once

#include "bank/sample/Bank.h"

namespace Vesk
{

/** What reading a bank's folders found. */
struct BankReadResult
{
    /** False when the folder holds no bank, or the read was cancelled;
        nothing else is filled in then. */
    bool isBank = false;

    /** The progress said stop before the whole bank was read: what was read
        is dropped, and the result holds no bank. */
    bool cancelled = false;

    /** Each channel's first audio file, loaded, or an empty slot with its
        default name. The number and name are what the folder gave, or a new
        bank's where it gave none (see hasNumber, hasName). */
    Bank bank;

    bool hasNumber = false;     ///< the folder is named "Bank " and a bank number (see bankNumberInFolderName)
    bool hasName = false;       ///< the folder holds an info file

    /** Audio files not loaded because another one came first in its channel
        folder, in channel order. */
    juce::Array<juce::File> skippedFiles;

    /** Files that could not be loaded; their slots are empty. */
    juce::Array<LoadFailure> failures;
};

/** Whether a folder holds a bank: one named "Bank " and a bank number (see
    bankNumberInFolderName), or holding a channel folder "1" to "8" or an
    info file. */
bool isBankFolder (const juce::File& folder);

/** Reads the bank in a folder as the module would: each channel folder's
    audio files in name order, the first one loaded into its slot and named
    after its file; the number from the folder's name, written without
    leading zeros ("Bank 07" gives "7"), none when the name gives no bank
    number ("Bank 0", "Bank 100"); the name from the info file, its first
    line, at most 8 characters, UTF-8 or else Latin-1.

    An export of this bank folder that was cut off midway is finished first
    (see finishInterruptedExport), so that the bank read is a whole one.

    A sample whose file is a module sample already (RIFF WAVE, 16-bit PCM,
    mono, 44100 Hz) is marked exportsUnchanged. Loads on the calling thread.

    The progress is told how much of the bank is read, rising from 0 to 1
    over all its files (each weighed by its size), before each file is loaded
    and while it loads. Once it returns false, no further file is opened, the
    file being loaded stops midway, and the result is a cancelled one.
*/
BankReadResult readBank (const juce::File& folder, const LoadProgress& progress = {});

/** The bank name an info file's bytes hold (see readBank). */
juce::String bankNameFromInfo (const juce::MemoryBlock& infoBytes);

} // namespace Vesk
