/*
 * Builds bank folders on disk and checks what readBank makes of them: which file fills each slot,
 * the bank's name and number, the lists of failed and skipped files, and whether the folder counts
 * as a bank at all. The fixture writes sound files by their path inside one bank folder, while
 * tests about folder names make folders of their own. Two tests pass a progress callback and set
 * its calls against a record of the files opened, which shows how far the read had come at each
 * call and that a stop keeps the remaining files closed.
 */
#include "bank/card/BankLayout.h"
#include "bank/card/BankReading.h"

#include "DamagedFiles.h"
#include "FileOpens.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <set>

using TestFixtures::FileOpens;
using TestFixtures::ScopedTempFolder;

namespace
{
    class BankReading : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        juce::File bankFolder = temp.getChildFile ("Bank 5");

        // The first part of the path is the channel folder, made here when missing. The file gets
        // WAV data whatever its extension says. EXPECT is used because ASSERT needs a function
        // that returns nothing.
        juce::File writeSample (const juce::String& relativePath, int seed = 1, int numFrames = 1000)
        {
            const auto file = bankFolder.getChildFile (relativePath);
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            TestFixtures::writeWav (file, TestFixtures::makeNoise (1, numFrames, 0.5f, seed), 44100.0);
            return file;
        }

        /** Samples long enough for their loads to tell progress midway, of
            different lengths, in channels 1, 2, 4 and 7, and one more in
            channel 1 that the read skips. */
        juce::Array<juce::File> writeLongSamples()
        {
            const juce::Array<juce::File> loaded { writeSample ("1/a.wav", 1, 40000), writeSample ("2/b.wav", 2, 90000),
                                                   writeSample ("4/c.wav", 3, 20000), writeSample ("7/d.wav", 4, 40000) };
            // It sorts after a.wav in the same folder, so it is the one skipped. Leaving it out of
            // the returned array makes that array the exact list of files a full read opens, in
            // channel order.
            writeSample ("1/z.wav", 5, 40000);
            return loaded;
        }

        juce::Array<juce::File> channelFolders() const
        {
            juce::Array<juce::File> folders;

            for (int channel = 1; channel <= 8; ++channel)
                folders.add (bankFolder.getChildFile (juce::String (channel)));

            return folders;
        }

        static juce::String nameIn (const Vesk::BankReadResult& read, int channel)
        {
            return read.bank.channel (channel).name;
        }

        // An empty slot gives an empty string, so a comparison with a file name fails instead of
        // dereferencing null.
        static juce::String fileIn (const Vesk::BankReadResult& read, int channel)
        {
            const auto& sample = read.bank.channel (channel).sample;
            return sample == nullptr ? juce::String() : sample->file.getFileName();
        }
    };
}

TEST_F (BankReading, MissingOrSoundlessChannelFoldersGiveEmptySlots)
{
    writeSample ("2/kick.wav");
    writeSample ("7/hat.wav");
    // The unfilled channels are empty in different ways: 1, 3 and 8 have no folder, 4 has an empty
    // one, 5 holds a text file and 6 a macOS companion that ends in .wav. None of these counts as
    // a failure or as a skipped file.
    ASSERT_TRUE (bankFolder.getChildFile ("4").createDirectory().wasOk());
    ASSERT_TRUE (bankFolder.getChildFile ("5/notes.txt").create().wasOk());
    ASSERT_TRUE (bankFolder.getChildFile ("6").createDirectory().wasOk());
    ASSERT_TRUE (bankFolder.getChildFile ("6/._snare.wav").replaceWithText ("macOS"));

    const auto read = Vesk::readBank (bankFolder);

    ASSERT_TRUE (read.isBank);
    EXPECT_TRUE (read.failures.isEmpty());
    EXPECT_TRUE (read.skippedFiles.isEmpty());

    for (int channel = 1; channel <= 8; ++channel)
    {
        SCOPED_TRACE (channel);
        const auto filled = channel == 2 || channel == 7;
        EXPECT_EQ (read.bank.channel (channel).sample != nullptr, filled);

        if (! filled)
        {
            EXPECT_EQ (nameIn (read, channel), Vesk::defaultSlotName (channel));
        }
    }

    EXPECT_EQ (nameIn (read, 2), "kick");
    EXPECT_EQ (nameIn (read, 7), "hat");
}

TEST_F (BankReading, TakesTheFirstAudioFileInNameOrderAndNamesTheOthers)
{
    writeSample ("1/kick10.wav");
    writeSample ("1/kick9.wav");
    // This is WAV data under an AIFF name, and it must load all the same.
    writeSample ("1/Kick.aif");
    writeSample ("1/._a.wav");
    writeSample ("3/b.wav");
    writeSample ("3/a.WAV");

    const auto read = Vesk::readBank (bankFolder);

    EXPECT_EQ (fileIn (read, 1), "Kick.aif");
    EXPECT_EQ (fileIn (read, 3), "a.WAV");
    EXPECT_EQ (nameIn (read, 3), "a");
    // The list runs by channel, then by name with 9 before 10. The companion ._a.wav is neither
    // chosen nor listed.
    EXPECT_EQ (read.skippedFiles, (juce::Array<juce::File> { bankFolder.getChildFile ("1/kick9.wav"),
                                                             bankFolder.getChildFile ("1/kick10.wav"),
                                                             bankFolder.getChildFile ("3/b.wav") }));
}

TEST_F (BankReading, SampleNamesAreTheFileNamesWithoutTheirExtension)
{
    // The entries stand in channel order, which the loop below counts on. Names are cut at eight
    // characters, LongerName to LongerNa. Just the last extension goes, so a.b.wav gives a.b, and
    // a bare .wav leaves an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "1/kick.wav",          "kick" },
        { "2/LongerName.wav",    "LongerNa" },
        { "3/a.b.wav",           "a.b" },
        { "4/.wav",              "" },
        { "5/Snare 01.WAV",      "Snare 01" },
        { "6/\xc3\xa9t\xc3\xa9.wav", "\xc3\xa9t\xc3\xa9" },
    };

    for (const auto& [path, expected] : cases)
        writeSample (juce::String::fromUTF8 (path));

    const auto read = Vesk::readBank (bankFolder);

    for (int channel = 1; channel <= (int) std::size (cases); ++channel)
        EXPECT_EQ (nameIn (read, channel), juce::String::fromUTF8 (cases[channel - 1].second)) << cases[channel - 1].first;
}

TEST_F (BankReading, ADamagedFileLeavesItsSlotEmptyWhileTheOthersLoad)
{
    writeSample ("1/kick.wav");
    ASSERT_TRUE (bankFolder.getChildFile ("2").createDirectory().wasOk());
    const auto damaged = bankFolder.getChildFile ("2/broken.wav");
    const auto bytes = DamagedFiles::pcmWav (0, 44100, 16, 1000);
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    writeSample ("3/hat.wav");

    const auto read = Vesk::readBank (bankFolder);

    // Loading the same file alone gives the reason to expect, so the test is not tied to one kind
    // of failure.
    const auto alone = Vesk::loadSample (damaged);
    ASSERT_FALSE (alone.wasOk());
    ASSERT_EQ (read.failures.size(), 1);
    EXPECT_EQ (read.failures[0].file, damaged);
    EXPECT_EQ (read.failures[0].reason, alone.failure.reason);
    EXPECT_EQ (read.bank.channel (2).sample, nullptr);
    EXPECT_EQ (nameIn (read, 2), "Chan 2");
    EXPECT_EQ (fileIn (read, 1), "kick.wav");
    EXPECT_EQ (fileIn (read, 3), "hat.wav");
}

TEST_F (BankReading, TheNumberComesFromTheFolderNameAndTheNameFromTheInfoFile)
{
    struct Case { const char* folderName; bool withInfo; bool hasNumber; const char* number; bool hasName; };
    // One or two digits other than zero make a number, and a leading zero is dropped: 07 becomes
    // 7. Otherwise hasNumber is false and the text is 1, so the flag, not the text, tells whether
    // the folder was numbered.
    const Case cases[] = {
        { "Bank 5",   true,  true,  "5",  true },
        { "Bank 07",  true,  true,  "7",  true },
        { "Bank 07x", true,  false, "1",  true },
        { "Bank 0",   true,  false, "1",  true },
        { "Bank 123", true,  false, "1",  true },
        { "Kit",      true,  false, "1",  true },
        { "Bank x",   true,  false, "1",  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folderName);
        const auto folder = temp.getChildFile (c.folderName);
        ASSERT_TRUE (folder.createDirectory().wasOk());

        if (c.withInfo)
        {
            ASSERT_TRUE (Vesk::BankLayout::writeBankInfo (Vesk::BankLayout::infoFile (folder), "Drums"));
        }

        const auto read = Vesk::readBank (folder);
        ASSERT_TRUE (read.isBank);
        EXPECT_EQ (read.hasNumber, c.hasNumber);
        EXPECT_EQ (read.bank.numberText, c.number);
        EXPECT_EQ (read.hasName, c.hasName);
        EXPECT_EQ (read.bank.name, c.hasName ? "Drums" : "BankName");
    }
}

TEST_F (BankReading, TheInfoFileGivesItsFirstLineAtMostEightCharacters)
{
    struct Case { const char* description; std::vector<juce::uint8> bytes; juce::String expected; };
    // In the accented case the name has eight characters in ten bytes. The exclamation mark is the
    // ninth character and is cut; a limit counted in bytes would already have lost the end of
    // 2026.
    const Case cases[] = {
        { "as written",                 { 'D', 'r', 'u', 'm', 's' },                         "Drums" },
        { "longer than eight",          { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J' }, "ABCDEFGH" },
        { "empty",                      {},                                                  "" },
        { "UTF-8 counted in characters", { 0xc3, 0xa9, 't', 0xc3, 0xa9, ' ', '2', '0', '2', '6', '!' }, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 2026") },
        { "not UTF-8: read as Latin-1", { 'C', 'a', 'f', 0xe9 },                             juce::String::fromUTF8 ("Caf\xc3\xa9") },
        { "a byte-order mark is no character", { 0xef, 0xbb, 0xbf, 'K', 'i', 't' },          "Kit" },
        { "a line break ends the name", { 'K', 'i', 't', '\r', '\n', 'x' },                  "Kit" },
    };

    ASSERT_TRUE (bankFolder.createDirectory().wasOk());
    const auto info = Vesk::BankLayout::infoFile (bankFolder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // appendData writes after whatever is there, so the file is made anew for each case.
        // Creating it first also leaves an empty file for the case without bytes.
        ASSERT_TRUE (info.deleteFile() && info.create().wasOk());
        ASSERT_TRUE (info.appendData (c.bytes.data(), c.bytes.size()));
        const auto read = Vesk::readBank (bankFolder);
        // Even the empty file sets hasName: its empty text is the bank's name, not a reason to
        // fall back on the default.
        EXPECT_TRUE (read.hasName);
        EXPECT_EQ (read.bank.name, c.expected);
    }
}

TEST_F (BankReading, OnlyFoldersWithABankAreBanks)
{
    struct Case { const char* description; const char* folder; const char* content; bool isBank; };
    // An empty folder must be named Bank with a number from 1 to 99; under another name it takes a
    // channel folder or an info file to make a bank. Content that ends in a slash is created as a
    // folder, other content as a file, and nullptr adds nothing.
    const Case cases[] = {
        { "named Bank and a number, empty", "Bank 12",  nullptr,        true },
        { "a number with a leading zero",   "Bank 07",  nullptr,        true },
        { "Bank 0, empty",                  "Bank 0",   nullptr,        false },
        { "a number past 99, empty",        "Bank 100", nullptr,        false },
        { "Bank 00, a channel folder",      "Bank 00",  "1/",           true },
        { "any name, a channel folder",     "Kit A",    "8/",           true },
        { "any name, an info file",         "Kit B",    "info.txt",     true },
        { "no channel folder 9",            "Kit C",    "9/",           false },
        { "only audio files",               "Samples",  "kick.wav",     false },
        { "Bank without a number",          "Bank",     nullptr,        false },
        { "a number that is not digits",    "Bank 1a",  nullptr,        false },
        { "a file named like a bank",       "Bank 3.wav", nullptr,      false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto folder = temp.getChildFile (c.folder);

        if (juce::String (c.folder).endsWith (".wav"))
            ASSERT_TRUE (folder.replaceWithText ("x"));
        else
            ASSERT_TRUE (folder.createDirectory().wasOk());

        if (c.content != nullptr)
        {
            const juce::String content (c.content);
            const auto child = folder.getChildFile (content.trimCharactersAtEnd ("/"));
            ASSERT_TRUE (content.endsWith ("/") ? child.createDirectory().wasOk() : child.replaceWithText ("x"));
        }

        EXPECT_EQ (Vesk::isBankFolder (folder), c.isBank);
        const auto read = Vesk::readBank (folder);
        EXPECT_EQ (read.isBank, c.isBank);

        // A folder refused as a bank must bring no sample with it; for a real bank the condition
        // holds whatever the slot contains.
        for (const auto& slot : read.bank.slots)
            EXPECT_TRUE (c.isBank || slot.sample == nullptr);
    }
}

TEST_F (BankReading, TellsItsProgressRisingOverTheWholeBankToOne)
{
    const auto files = writeLongSamples();
    FileOpens opens (channelFolders());

    // Each fraction told, with how many of the bank's files had been opened by then.
    std::vector<std::pair<double, size_t>> told;
    // The number of opened files is taken at the moment of each call, which lets the checks below
    // tie a fraction to the file being read.
    const auto read = Vesk::readBank (bankFolder, [&] (double fraction)
    {
        told.emplace_back (fraction, opens.opened().size());
        return true;
    });

    ASSERT_TRUE (read.isBank);
    EXPECT_FALSE (read.cancelled);
    EXPECT_EQ (fileIn (read, 4), "c.wav");
    ASSERT_FALSE (told.empty());
    EXPECT_EQ (told.back().first, 1.0);
    // z.wav must be absent here: a skipped file is listed without being opened.
    EXPECT_EQ (opens.opened(), std::set<juce::File> (files.begin(), files.end()));

    for (size_t i = 0; i < told.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_GE (told[i].first, 0.0);
        // The first fraction is compared with 0 as it has no predecessor. Equal neighbours are
        // allowed, so progress may pause but not fall.
        EXPECT_GE (told[i].first, i > 0 ? told[i - 1].first : 0.0);

        // Not done while a file is still to be opened.
        if (told[i].second < (size_t) files.size())
        {
            EXPECT_LT (told[i].first, 1.0);
        }
    }

    // Every file's load moves it, not only the turns from one file to the next.
    for (size_t numOpened = 1; numOpened <= (size_t) files.size(); ++numOpened)
        EXPECT_GE (std::count_if (told.begin(), told.end(), [&] (const auto& t) { return t.second == numOpened; }), 2)
            << numOpened << " files opened";
}

TEST_F (BankReading, AStopLoadsNoFurtherFileAndGivesACancelledRead)
{
    const auto files = writeLongSamples();
    FileOpens opens (channelFolders());

    // Stop once the second file is being read: it is cut off midway, and the rest are never opened.
    auto numToldAfterStop = 0;
    auto saidStop = false;
    const auto read = Vesk::readBank (bankFolder, [&] (double)
    {
        // Counted before saidStop changes, so the call that first says stop is left out and a
        // later one would be included. Once set, the flag stays set, so a further call would again
        // be told to stop.
        numToldAfterStop += saidStop ? 1 : 0;
        saidStop = saidStop || opens.opened().count (files[1]) > 0;
        return ! saidStop;
    });

    ASSERT_TRUE (saidStop);
    EXPECT_EQ (numToldAfterStop, 0);
    EXPECT_TRUE (read.cancelled);
    EXPECT_FALSE (read.isBank);
    EXPECT_EQ (opens.opened(), (std::set<juce::File> { files[0], files[1] }));

    // a.wav was opened before the stop and still has no place in the result: a cancelled read
    // hands back nothing partial, neither samples nor lists.
    for (const auto& slot : read.bank.slots)
        EXPECT_EQ (slot.sample, nullptr);

    EXPECT_TRUE (read.failures.isEmpty());
    EXPECT_TRUE (read.skippedFiles.isEmpty());
}
