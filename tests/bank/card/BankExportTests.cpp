/*
 * Exports banks to a scratch card and checks what reaches the disk: the status, the files named as
 * failed, the leftovers removed and the entries left alone. The tests fill slots, call exportBank
 * and then look at the folder Bank 1, either file by file or by comparing snapshots. Write
 * failures are staged by putting a file where a folder belongs, or the reverse, which needs no
 * special permissions. The last test checks the rule for junk names by itself, without an export.
 */
#include "bank/card/BankExport.h"
#include "bank/card/BankLayout.h"
#include "bank/sample/SampleName.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Status = Vesk::ExportResult::Status;

namespace
{
    // card is a path inside temp and does not exist until a test or an export creates it. Members
    // are initialised in the order declared, so temp must stay above card.
    class BankExport : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        juce::File card = temp.getChildFile ("card");
        Vesk::Bank bank;

        // Sets the sample and the name separately because the name belongs to the slot: assigning
        // a sample alone leaves the slot's default name, as the parallel test relies on.
        void load (int channel, const juce::String& fileName, int seed)
        {
            const auto file = temp.getChildFile (fileName);
            TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 3000, 0.5f, seed), 48000.0);
            auto loaded = Vesk::loadSample (file);
            ASSERT_TRUE (loaded.wasOk()) << loaded.failure.describeReason();
            bank.channel (channel).sample = loaded.sample;
            bank.channel (channel).name = loaded.sample->derivedName;
        }
    };
}

TEST_F (BankExport, ReportsEachOutcome)
{
    load (1, "kick.wav", 1);
    EXPECT_EQ (Vesk::exportBank (bank, juce::File()).status, Status::badLocation);

    // Channel 4 holds no sample, yet its name still counts. The refusal comes before anything is
    // created, so even the card folder must be absent afterwards.
    bank.channel (4).name = "a:b";
    EXPECT_EQ (Vesk::exportBank (bank, card).status, Status::badSampleName);
    EXPECT_FALSE (card.exists());

    bank.channel (4).name = Vesk::defaultSlotName (4);
    const auto result = Vesk::exportBank (bank, card);
    EXPECT_EQ (result.status, Status::ok);
    EXPECT_TRUE (result.failedFiles.isEmpty());
    EXPECT_TRUE (card.getChildFile ("Bank 1/1/kick.wav").existsAsFile());
}

TEST_F (BankExport, NamesTheFilesItCouldNotWrite)
{
    load (1, "kick.wav", 1);
    load (2, "hat.wav", 2);
    ASSERT_TRUE (card.getChildFile ("Bank 1").createDirectory().wasOk());
    // hat.wav needs the folder Bank 1/2, and a plain file occupies that path.
    ASSERT_TRUE (card.getChildFile ("Bank 1/2").replaceWithText ("a file where a folder belongs"));
    // A folder that is not empty stands where info.txt goes, so the info file cannot simply take
    // its place.
    ASSERT_TRUE (card.getChildFile ("Bank 1/info.txt/blocker").createDirectory().wasOk());
    const auto before = TestFixtures::snapshot (card);

    const auto result = Vesk::exportBank (bank, card);

    EXPECT_EQ (result.status, Status::couldNotWrite);
    // Both failures are reported in one run, the sample first and the info file after it, while
    // kick.wav, which had nothing in its way, is not listed.
    EXPECT_EQ (result.failedFiles, (juce::Array<juce::File> { card.getChildFile ("Bank 1/2/hat.wav"),
                                                             card.getChildFile ("Bank 1/info.txt") }));
    EXPECT_EQ (TestFixtures::snapshot (card), before) << "a bank is written whole or not at all";
}

TEST_F (BankExport, RemovesTheTemporariesOfAnExportCutOffMidway)
{
    load (3, "snare.wav", 3);
    const auto bankFolder = card.getChildFile ("Bank 1");
    ASSERT_TRUE (bankFolder.createDirectory().wasOk());

    // What a killed export leaves: converted samples not yet moved into place,
    // and the info file's own temporary.
    const juce::StringArray leftovers { ".export 3.wav", ".export 52.wav", ".info_temp1a2b3c4d.txt" };
    // Near misses of the temporaries' names: another dot file, the same name without its dot, an
    // unrelated text file. The clean-up must spare these, yet take .export 52.wav although no
    // channel has that number.
    const juce::StringArray keptFiles { ".keep", "export 3.wav", "notes.txt" };

    auto allFiles = leftovers;
    allFiles.addArray (keptFiles);

    for (const auto& name : allFiles)
        ASSERT_TRUE (bankFolder.getChildFile (name).replaceWithText ("x"));

    ASSERT_EQ (Vesk::exportBank (bank, card).status, Status::ok);

    for (const auto& name : leftovers)
        EXPECT_FALSE (bankFolder.getChildFile (name).exists()) << name;

    for (const auto& name : keptFiles)
        EXPECT_TRUE (bankFolder.getChildFile (name).existsAsFile()) << name;

    EXPECT_TRUE (bankFolder.getChildFile ("3/snare.wav").existsAsFile());
}

TEST_F (BankExport, TellsItsProgressOncePerLoadedSample)
{
    load (2, "hat.wav", 2);
    load (7, "tom.wav", 7);
    juce::StringArray told;

    Vesk::exportBank (bank, card, [&] (int done, int total) { told.add (juce::String (done) + "/" + juce::String (total)); });

    // The total is the two loaded samples, not the eight slots, and the count starts at 1, so the
    // last call reads 2/2.
    EXPECT_EQ (told.joinIntoString (" "), "1/2 2/2");
}

TEST_F (BankExport, ConvertsInParallelExactlyAsOneAfterTheOther)
{
    // The rate at channel - 1 belongs to the channel: channel 1 gets 8000 Hz, channel 8 gets 88200
    // Hz. Lengths differ too, from 20977 to 27816 frames, so parallel conversions need not finish
    // in channel order.
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 32000.0, 88200.0 };

    for (int channel = 1; channel <= 8; ++channel)
    {
        const auto file = temp.getChildFile ("source" + juce::String (channel) + ".wav");
        TestFixtures::writeWav (file, TestFixtures::makeNoise (2, 20000 + 977 * channel, 0.1f * (float) channel, channel),
                                rates[channel - 1], channel % 2 == 0 ? 24 : 16);
        // The name stays at the slot's default, which is why the blocked file is expected as Chan
        // 5.wav.
        bank.channel (channel).sample = Vesk::loadSample (file).sample;
        ASSERT_NE (bank.channel (channel).sample, nullptr);
    }

    const auto serial = temp.getChildFile ("serial");
    const auto parallel = temp.getChildFile ("parallel");

    // A plain file where channel 5's folder belongs: both fail alike and write nothing.
    for (const auto& location : { serial, parallel })
    {
        ASSERT_TRUE (location.getChildFile ("Bank 1").createDirectory().wasOk());
        ASSERT_TRUE (location.getChildFile ("Bank 1/5").replaceWithText ("in the way"));
    }

    // Taken from one location and used for both, as the two were prepared alike.
    const auto blocked = TestFixtures::snapshot (parallel);
    const auto serialResult = Vesk::exportBank (bank, serial, {}, {}, Vesk::ExportConcurrency::one);
    const auto parallelResult = Vesk::exportBank (bank, parallel, {}, {}, Vesk::ExportConcurrency::onePerCore);

    EXPECT_EQ (serialResult.status, Status::couldNotWrite);
    EXPECT_EQ (parallelResult.status, Status::couldNotWrite);
    EXPECT_EQ (parallelResult.failedFiles, (juce::Array<juce::File> { parallel.getChildFile ("Bank 1/5/Chan 5.wav") }));
    EXPECT_EQ (TestFixtures::snapshot (parallel), blocked);
    EXPECT_EQ (TestFixtures::snapshot (serial), blocked);

    for (const auto& location : { serial, parallel })
        ASSERT_TRUE (location.getChildFile ("Bank 1/5").deleteFile());

    EXPECT_TRUE (Vesk::exportBank (bank, serial, {}, {}, Vesk::ExportConcurrency::one).wasOk());
    EXPECT_TRUE (Vesk::exportBank (bank, parallel, {}, {}, Vesk::ExportConcurrency::onePerCore).wasOk());
    EXPECT_EQ (TestFixtures::snapshot (parallel), TestFixtures::snapshot (serial));
    // One bank folder, eight channel folders, eight samples and info.txt make 1 + 8 + 8 + 1 = 18,
    // so the equality above cannot hold merely because both exports are empty.
    EXPECT_EQ (TestFixtures::snapshot (parallel).size(), 18u);
}

TEST_F (BankExport, RefusesNamesThatFatCannotStoreOrThatTheExportWouldRemove)
{
    load (1, "kick.wav", 1);

    struct Case { const char* description; juce::String name; bool legal; };
    const Case cases[] = {
        { "a tab",                      "a\tb",                 false },
        { "a line break",               "a\nb",                 false },
        { "another control character",  juce::String::charToString (0x1f) + "x", false },
        { "a macOS companion's prefix", "._kick",               false },
        { "a slash",                    "a/b",                  false },
        { "a plain name",               "Kick 01",              true },
        { "a leading dot",              ".kick",                true },
        { "a trailing dot",             "kick.",                true },
        { "accented letters",           juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"), true },
        { "DEL, which FAT stores",      juce::String::charToString (0x7f), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Each name goes through the rule itself and through a whole export, so the two must
        // agree. The card is reused, and a legal name's export has to succeed over what the one
        // before it left.
        bank.channel (1).name = c.name;
        EXPECT_EQ (Vesk::isLegalSampleName (c.name), c.legal);
        EXPECT_EQ (Vesk::exportBank (bank, card).status, c.legal ? Status::ok : Status::badSampleName);
    }
}

TEST_F (BankExport, RemovesWhatMacOsLeavesInTheBankFoldersAndNothingElse)
{
    load (1, "kick.wav", 1);
    const auto bankFolder = card.getChildFile ("Bank 1");

    // Slot 1 is loaded (its folder is replaced), slot 2 is empty (its folder is kept).
    const juce::StringArray junk { ".DS_Store", "._.DS_Store", "._info.txt",
                                   "2/.DS_Store", "2/._snare.wav", "8/._x" };
    // These share just a part of a junk name: .DS_Store with a suffix, ._ in the middle, an
    // underscore without its dot. Extra is no channel folder, so even real junk names inside it
    // stay.
    const juce::StringArray kept { ".hidden", "notes.txt", "_kick.wav", "2/snare.wav", "2/.DS_Store.bak",
                                   "2/a._b.wav", "Extra/._c.wav", "Extra/.DS_Store" };

    auto allFiles = junk;
    allFiles.addArray (kept);

    for (const auto& path : allFiles)
    {
        const auto file = bankFolder.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    ASSERT_EQ (Vesk::exportBank (bank, card).status, Status::ok);

    for (const auto& path : junk)
        EXPECT_FALSE (bankFolder.getChildFile (path).exists()) << path;

    for (const auto& path : kept)
        EXPECT_TRUE (bankFolder.getChildFile (path).existsAsFile()) << path;

    EXPECT_TRUE (bankFolder.getChildFile ("1/kick.wav").existsAsFile());
}

TEST (BankLayout, TellsMacOsCompanionsAndFolderSettingsApart)
{
    const std::pair<const char*, bool> cases[] = {
        { "._kick.wav", true }, { "._", true }, { ".DS_Store", true },
        { "kick.wav", false }, { "_kick.wav", false }, { ".DS_Store2", false }, { ".ds_store", false }, { ".kick", false },
    };

    // The path is made up for the test, as the answer hangs on the file's name. It is matched with
    // its case, so .ds_store is no junk, while a bare ._ is.
    for (const auto& [name, junk] : cases)
        EXPECT_EQ (Vesk::BankLayout::isJunkForTheModule (juce::File ("/card/Bank 1/1").getChildFile (name)), junk) << name;
}
