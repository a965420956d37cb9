/*
 * Turns a card's folder into plain values to show: its banks, the file each channel plays, its
 * problems and the room left. listCard runs the steps in order: it finishes a change cut off
 * earlier, checks the card, then lists each folder that bankFoldersOn finds, reusing the folder
 * trees that the check has read. Names travel in two forms: the bytes from the file system build
 * the paths, while the text from shownName is matched, sorted and displayed.
 */
#include "bank/card/CardListing.h"

#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankReading.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardCheck.h"
#include "bank/card/DeviceSync.h"
#include "bank/format/ModuleFormat.h"
#include "bank/format/SndfileAudioFormat.h"

#include <algorithm>

namespace Vesk
{

namespace
{
    // A longer info.txt is read only this far, so that a huge file of that name costs no more
    // memory than a small one.
    constexpr juce::int64 maxInfoBytesRead = 4096;

    using CardFiles::Kind;

    // Counts the entries of every folder in the tree, so files that no channel plays add to the
    // sum too.
    juce::int64 bytesOfFilesIn (const CardFiles::Tree& tree)
    {
        juce::int64 bytes = 0;

        for (const auto& [folder, entries] : tree)
            for (const auto& entry : entries)
                bytes += entry.bytes;

        return bytes;
    }

    juce::String bankNameIn (const std::string& bankFolder)
    {
        const auto stream = CardFiles::openForReading (CardFiles::childOf (bankFolder, BankLayout::infoFileName.toStdString()));

        // A bank without a readable info.txt is still listed, just with an empty name.
        if (stream == nullptr)
            return {};

        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes, maxInfoBytesRead);
        return bankNameFromInfo (bytes);
    }

    bool isPlayedByTheModule (const CardFiles::Entry& entry)
    {
        // The ending matches in either case, so "KICK.WAV" counts, while a folder called
        // "kick.wav" does not.
        const auto name = CardFiles::shownName (entry.name);
        return entry.kind == Kind::file && name.endsWithIgnoreCase (".wav") && ! BankLayout::isJunkName (name);
    }

    /** The first .wav of a channel folder in name order, as checkCard and the module take them. */
    std::optional<CardFiles::Entry> playedFileIn (const std::vector<CardFiles::Entry>& entries)
    {
        std::optional<CardFiles::Entry> first;

        for (const auto& entry : entries)
        {
            if (! isPlayedByTheModule (entry))
                continue;

            // While nothing is held the order is -1, so the first candidate is taken. Natural
            // order reads runs of digits as numbers: "2.wav" comes before "10.wav".
            const auto order = first ? CardFiles::shownName (entry.name).compareNatural (CardFiles::shownName (first->name)) : -1;

            // Where two names tie, their bytes decide, so that the result does not hang on the
            // order in which the folder lists its entries.
            if (order < 0 || (order == 0 && entry.name < first->name))
                first = entry;
        }

        return first;
    }

    /** The length that the file's header gives: libsndfile reads the header alone. */
    double secondsIn (const std::string& file)
    {
        auto stream = CardFiles::openHeaderForReading (file);

        if (stream == nullptr)
            return 0.0;

        const auto opened = SndfileAudioFormat::open (std::move (stream));

        // A rate of 0 would spoil the division below, so such a header gives a length of 0 like an
        // unreadable one.
        if (opened.reader == nullptr || opened.reader->sampleRate <= 0.0)
            return 0.0;

        // For example, 88200 frames at 44100 Hz give 2.0 seconds.
        return (double) opened.reader->lengthInSamples / opened.reader->sampleRate;
    }

    ListedBank listBank (int number, const std::string& folderName, const std::string& folder, const CardFiles::Tree& tree)
    {
        ListedBank bank;
        bank.number = number;
        bank.folderName = CardFiles::shownName (folderName);
        bank.name = bankNameIn (folder);
        bank.bytes = bytesOfFilesIn (tree);

        for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
        {
            // The tree's keys are folder names in plain digits, so channel 1 is looked up as "1".
            const auto channelEntries = tree.find (std::to_string (channel));

            if (channelEntries == tree.end())
                continue;

            const auto channelFolder = CardFiles::childOf (folder, channelEntries->first);

            // A channel folder without a playable file adds nothing, so an index into samples is
            // not a channel number; read the channel from the entry.
            if (const auto played = playedFileIn (channelEntries->second))
                bank.samples.push_back ({ channel, CardFiles::shownName (played->name),
                                          secondsIn (CardFiles::childOf (channelFolder, played->name)), played->bytes });
        }

        return bank;
    }

    juce::String pathOnCard (const juce::File& file, const juce::File& card)
    {
        return file == card ? juce::String (".") : file.getRelativePathFrom (card);
    }
}

// With "Bank 7" and "bank 7" both on the card, 7 maps to "Bank 7" whichever is listed first: it
// replaces the other, and the other does not replace it. Of two names that both differ in case,
// the first one listed stays.
std::map<int, FoundBankFolder> bankFoldersOn (const juce::File& card)
{
    std::map<int, FoundBankFolder> found;

    for (const auto& entry : CardFiles::entriesOf (card.getFullPathName().toStdString()))
    {
        // Links are kept along with their kind, so a caller must look at the kind before it treats
        // the entry as a folder.
        if (entry.kind != Kind::folder && entry.kind != Kind::link)
            continue;

        const auto name = CardFiles::shownName (entry.name);
        const auto number = bankNumberIgnoringCase (name);

        // The module's own name wins over one that differs in case (a card of another file system may hold both).
        if (number && (found.count (*number) == 0 || moduleBankNumber (name)))
            found[*number] = { entry.name, entry.kind };
    }

    return found;
}

CardListing listCard (const juce::File& card)
{
    CardListing listing;
    const auto cardPath = card.getFullPathName().toStdString();

    if (CardFiles::kindOf (cardPath) != Kind::folder)
        return listing;

    listing.readable = true;
    // Either sign is enough: no write access to the folder, or a volume mounted read-only.
    listing.readOnly = ! card.hasWriteAccess() || isOnReadOnlyVolume (card);

    // This has to come before the check and the listing, which would otherwise describe a
    // half-made change. It writes to the card, hence the condition.
    if (! listing.readOnly)
        finishInterruptedCardChange (card);

    if (const auto space = spaceOnVolume (card))
    {
        listing.freeBytes = space->bytesFree;
        listing.totalBytes = space->bytesTotal;
    }

    const auto checked = checkCard (card);

    for (const auto& finding : checked.findings)
        listing.problems.push_back ({ pathOnCard (finding.file, card), finding.problem });

    for (const auto& [number, folder] : bankFoldersOn (card))
    {
        if (folder.kind != Kind::folder)
            continue;

        const auto path = CardFiles::childOf (cardPath, folder.name);
        // A tree that the check has read is used again, which saves walking the bank folder twice.
        // A path the check holds no tree for only costs a fresh read.
        const auto tree = checked.bankTrees.find (juce::String (path));
        listing.banks.push_back (listBank (number, folder.name, path, tree != checked.bankTrees.end() ? tree->second
                                                                                                       : CardFiles::treeOf (path)));
    }

    return listing;
}

// The largest unit is tried first and there is none below kB: 1100000 bytes show as "1.1 MB", 500
// as "0.5 kB".
juce::String shownBytes (juce::int64 bytes)
{
    constexpr double kilobyte = 1.0e3, megabyte = 1.0e6, gigabyte = 1.0e9;

    if (bytes >= (juce::int64) gigabyte)
        return juce::String ((double) bytes / gigabyte, 1) + " GB";

    if (bytes >= (juce::int64) megabyte)
        return juce::String ((double) bytes / megabyte, 1) + " MB";

    return juce::String ((double) bytes / kilobyte, 1) + " kB";
}

} // namespace Vesk
