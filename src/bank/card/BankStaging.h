#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace Vesk
{

/** How a bank is replaced on the card whole or not at all.

    An export writes the new bank into a hidden staging folder beside the bank
    folder, on the same file system, so that moving its parts in is a rename:

        <location>/.Bank 5.tolva-staging/
            new/1/kick.wav ...   the new channel folders
            new/info.txt         the new bank name
            old/                 what the swap moved out of the bank folder
            journal              the parts to swap in; written last

    Once every staged file and folder is on the device, the journal is
    written, handed to the device and renamed into place: from then on the
    new bank wins. The swap then moves each part the journal names: the old
    one from the bank folder into old/, the new one from new/ into the bank
    folder. The staging folder, with the old parts, is removed last.

    An export cut off (the process killed, the card pulled) leaves the staging
    folder behind. Finishing it (see finishInterruptedExport) follows the
    journal:
    - no journal, or one not whole: the new bank was never complete and the
      bank folder was not touched, so the staging folder is removed and the
      old bank stays (roll back);
    - a whole journal: every new part is complete on the device and the swap
      may have begun, so each part still in new/ is moved in, whatever is in
      its place first moved to old/, and the staging folder is removed (roll
      forward).
    Each part is in one place at any moment, so either way may itself be cut
    off and finished again.

    The staging folder's name starts with a dot and ends with ".tolva-staging":
    the module reads "Bank 1" to "Bank 99" only, and no two banks' staging
    folders differ in case alone, as FAT and exFAT would take them for one. */
namespace BankStaging
{
    /** The staging folder of a bank folder: ".Bank 5.tolva-staging" beside "Bank 5". */
    juce::File stagingFolderOf (const juce::File& bankFolder);

    /** The bank folder that a staging folder is for, if it is one. */
    std::optional<juce::File> bankFolderOf (const juce::File& stagingFolder);

    /** Where the new part (a channel folder "1" to "8", or "info.txt") is staged. */
    juce::File stagedPart (const juce::File& stagingFolder, const juce::String& part);

    /** Makes an empty staging folder for the bank folder, removing what an
        earlier export left there, and hands it to the device. */
    bool create (const juce::File& bankFolder);

    /** Writes the journal naming the staged parts to swap in, and hands it to
        the device: from here on, an interruption is finished forward. The
        staged files and channel folders must all be on the device already. */
    bool commit (const juce::File& bankFolder, const juce::StringArray& parts);

    /** Moves the parts that the journal names into the bank folder (created if
        need be), the old ones into old/, then removes the staging folder; every
        change on the device before it returns. Also finishes a swap that was
        cut off. Returns false, the journal kept, when a part could not be moved. */
    bool swapIn (const juce::File& bankFolder);

    /** Removes the staging folder, old parts and all, and hands the location to the device. */
    bool remove (const juce::File& bankFolder);
}

/** What an export that was cut off left beside a bank folder. */
struct InterruptedExport
{
    juce::File bankFolder, stagingFolder;

    /** The journal is whole: finishing swaps the new bank in. Otherwise it
        removes the staging folder and the bank stays as it was. */
    bool committed = false;

    /** The parts that the journal names and that are not in yet: finishing moves them in. */
    juce::StringArray partsLeft;
};

/** The export cut off beside this bank folder, if one was. */
std::optional<InterruptedExport> findInterruptedExport (const juce::File& bankFolder);

/** Finishes an export cut off beside the bank folder (see BankStaging): the
    bank is whole afterwards, old or new. Returns true when nothing was left
    to finish, or once it is finished and on the device. */
bool finishInterruptedExport (const juce::File& bankFolder);

/** Told the name of each step of an export that changes the card, just before
    it is taken: "stage folder", "stage 3" (channel 3's sample, on its
    conversion thread), "stage info.txt", "journal", "swap out 3" (the old
    channel folder 3 moved aside), "swap in 3", "swap out info.txt",
    "swap in info.txt" and "remove old". Returning false makes the step fail
    as a device that refuses it would. It lets tests fill, pull or lock the
    card, or end the process, at a chosen step; the program sets none. Any
    thread. */
using ExportStepHook = std::function<bool (const juce::String& step)>;

/** Installs the hook for every export from now on; an empty one removes it. */
void setExportStepHook (ExportStepHook hook);

/** Tells the hook that a step is about to be taken; false when the step must fail. */
bool mayTakeExportStep (const juce::String& step);

} // namespace Vesk
