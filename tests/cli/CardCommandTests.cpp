/*
 * Builds a small card of two banks in a scratch folder, runs the card command on it and compares
 * the output, the exit status and the folder with what is expected. SetUp lays the card out again
 * for each test, so a test may change it freely. Tests of refusals and dry runs take a snapshot
 * before the commands and compare it afterwards, while the test of real changes runs a chain of
 * commands in which each one builds on the result of the one before. Backups go under a data
 * folder that SetUp redirects into the scratch folder.
 */
#include "InProcessTolva.h"

#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// tolva card, run in-process: what it prints, its exit status, and a card
// that a change it refuses, or a dry run, leaves as it was.

using InProcessTolva::tolva;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;

namespace
{
    class TolvaCard : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        juce::File card;
        juce::String cardPath;

        // The environment variable has to be set before a command runs, since the commands run in
        // this process and would otherwise put backups in the data folder of whoever runs the
        // tests.
        void SetUp() override
        {
            ::setenv ("XDG_DATA_HOME", temp.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
            card = temp.getChildFile ("card");
            cardPath = card.getFullPathName();
            writeBank (7, "Drums", { 44100, 22050 });
            writeBank (12, "Keys", { 4410 });
        }

        // The environment belongs to the whole process, so the variable is taken away again before
        // tests of other fixtures run.
        void TearDown() override
        {
            ::unsetenv ("XDG_DATA_HOME");
        }

        // Writes one sample for each length, in channels counted from 1. The noise seed is number
        // + channel, which gives 8 and 9 for Bank 7 and 13 for Bank 12, so no two samples on the
        // card have the same seed.
        void writeBank (int number, const juce::String& name, std::initializer_list<int> lengths)
        {
            const auto bank = card.getChildFile ("Bank " + juce::String (number));
            auto channel = 0;

            for (const auto length : lengths)
            {
                // The increment happens before the file name reads channel, because C++17
                // evaluates the object of a member call before its arguments. The first length
                // gives 1/s1.wav, the second 2/s2.wav.
                const auto file = bank.getChildFile (juce::String (++channel)).getChildFile ("s" + juce::String (channel) + ".wav");
                ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
                TestFixtures::writeWav (file, TestFixtures::makeNoise (1, length, 0.5f, number + channel), 44100.0);
            }

            ASSERT_TRUE (bank.getChildFile ("info.txt").replaceWithText (name));
        }
    };
}

TEST_F (TolvaCard, LsPrintsALineABankThenTheFreeSpace)
{
    const auto run = tolva ({ "card", "ls", cardPath });

    ASSERT_EQ (run.status, 0) << run.err;
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());
    ASSERT_EQ (lines.size(), 3) << run.out;
    // 44100 and 22050 frames make 66150, which is 1.5 s at 44100 Hz. At two bytes a frame that is
    // 132300 bytes, and what the files hold besides audio brings it to 132.5 kB.
    EXPECT_EQ (lines[0], "7  Drums  2 samples  1.5 s  132.5 kB");
    EXPECT_EQ (lines[1], "12  Keys  1 sample  0.1 s  8.9 kB");
    // The free space depends on the machine, so just the shape of the line is compared.
    EXPECT_TRUE (lines[2].matchesWildcard ("* free of *", false)) << lines[2];
}

TEST_F (TolvaCard, LsJsonGivesNumbersAsNumbersAndProblemsWithTheirPaths)
{
    // A hidden file is a problem to report, yet listing still succeeds with status 0.
    ASSERT_TRUE (card.getChildFile ("Bank 12/.DS_Store").replaceWithText ("junk"));
    const auto run = tolva ({ "card", "ls", "--json", cardPath });

    ASSERT_EQ (run.status, 0) << run.err;
    const auto json = juce::JSON::parse (run.out);
    // JUCE parses a whole number as int or int64 depending on its size, and the size of the disk
    // decides which one comes back.
    EXPECT_TRUE (json["free_bytes"].isInt64() || json["free_bytes"].isInt());
    EXPECT_TRUE (json["total_bytes"].isInt64() || json["total_bytes"].isInt());
    ASSERT_EQ (json["banks"].size(), 2);

    const auto drums = json["banks"][0];
    EXPECT_TRUE (drums["number"].isInt());
    EXPECT_EQ ((int) drums["number"], 7);
    EXPECT_EQ (drums["name"].toString(), "Drums");
    ASSERT_EQ (drums["samples"].size(), 2);
    EXPECT_EQ ((int) drums["samples"][1]["channel"], 2);
    EXPECT_EQ (drums["samples"][1]["file"].toString(), "s2.wav");
    EXPECT_DOUBLE_EQ ((double) drums["samples"][1]["seconds"], 0.5);
    EXPECT_EQ ((juce::int64) drums["samples"][1]["bytes"], card.getChildFile ("Bank 7/2/s2.wav").getSize());

    ASSERT_EQ (json["problems"].size(), 1);
    EXPECT_EQ (json["problems"][0]["path"].toString(), "Bank 12/.DS_Store");
    EXPECT_EQ (json["problems"][0]["text"].toString(), "hidden Finder file, confuses the module");
}

TEST_F (TolvaCard, ChangesThatCannotBeMadeExitWithTheirReasonAndChangeNothing)
{
    struct Case { juce::StringArray arguments; int status; const char* message; };

    // The first six cases are wrong command lines and exit with 2; the last four are well formed
    // but do not suit what is on the card, and exit with 1. The copy from 12 to 7 shows that a dry
    // run is refused for the same reason as the real change.
    const Case cases[] = {
        { { "card", "mv", cardPath, "0", "3" }, 2, "tolva: bank number '0' is not one from 1 to 99" },
        { { "card", "rm", cardPath, "100" }, 2, "tolva: bank number '100' is not one from 1 to 99" },
        { { "card", "cp", cardPath, "7" }, 2, "tolva: card cp takes CARD FROM TO" },
        { { "card", "name", cardPath, "7", "Too long a name" }, 2, "tolva: bank name 'Too long a name' is longer than 8 characters" },
        { { "card", "swap", cardPath, "7", "12", "--force" }, 2, "tolva: card swap takes no --force" },
        { { "card", "ls", cardPath, "--dry-run" }, 2, "tolva: card ls takes no --dry-run" },
        { { "card", "rm", cardPath, "8" }, 1, "tolva: Bank 8 is not on the card" },
        { { "card", "mv", cardPath, "7", "12" }, 1, "tolva: Bank 12 is on the card already: --force replaces it, keeping a backup" },
        { { "card", "cp", cardPath, "12", "7", "--dry-run" }, 1, "tolva: Bank 7 is on the card already: --force replaces it, keeping a backup" },
        { { "card", "swap", cardPath, "7", "7" }, 1, "tolva: Bank 7 is Bank 7 already" },
    };

    const auto before = snapshot (card);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = tolva (c.arguments);
        EXPECT_EQ (run.status, c.status);
        // Just the first line is compared, which leaves room for a usage hint after it.
        EXPECT_EQ (juce::StringArray::fromLines (run.err)[0], c.message);
        EXPECT_EQ (run.out, "");
    }

    EXPECT_TRUE (snapshot (card) == before);
}

TEST_F (TolvaCard, DryRunPrintsThePlanAndChangesNothing)
{
    const auto before = snapshot (card);

    struct Case { juce::StringArray arguments; juce::StringArray plan; };

    // No case changes the card, so each plan starts from Banks 7 and 12 as SetUp wrote them. The
    // forced copy removes the old Bank 7 first and then adds what Bank 12 holds: one channel
    // folder, one sample and info.txt.
    const Case cases[] = {
        { { "card", "mv", cardPath, "7", "8", "--dry-run" }, { "rename Bank 7/ -> Bank 8/" } },
        { { "card", "swap", cardPath, "7", "12", "--dry-run" }, { "rename Bank 7/ -> Bank 12/", "rename Bank 12/ -> Bank 7/" } },
        { { "card", "cp", cardPath, "12", "7", "--force", "--dry-run" },
          { "remove Bank 7/", "add Bank 7/", "add Bank 7/1/", "add Bank 7/1/s1.wav", "add Bank 7/info.txt" } },
        { { "card", "rm", cardPath, "12", "--dry-run" }, { "remove Bank 12/" } },
        { { "card", "name", cardPath, "12", "Piano", "--dry-run" }, { "replace Bank 12/info.txt" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = tolva (c.arguments);
        EXPECT_EQ (run.status, 0) << run.err;
        EXPECT_EQ (juce::StringArray::fromLines (run.out.trimEnd()), c.plan);
    }

    EXPECT_TRUE (snapshot (card) == before);
}

// The steps depend on their order: Drums moves to Bank 3 and becomes Beats, the swap puts Beats in
// 12 and Keys in 3, and the forced copy then replaces Keys with a second Beats.
TEST_F (TolvaCard, ChangesMadeAndTheBackupOfAReplacedBankTold)
{
    const auto drums = snapshot (card.getChildFile ("Bank 7"));

    EXPECT_EQ (tolva ({ "card", "mv", cardPath, "7", "3" }).status, 0);
    EXPECT_EQ (tolva ({ "card", "name", cardPath, "3", "Beats" }).status, 0);
    EXPECT_EQ (tolva ({ "card", "swap", cardPath, "3", "12" }).status, 0);

    const auto replaced = tolva ({ "card", "cp", cardPath, "12", "3", "--force" });
    EXPECT_EQ (replaced.status, 0) << replaced.err;
    EXPECT_TRUE (replaced.out.startsWith ("kept a backup of Bank 3 in " + temp.getChildFile ("data/vesk-tolva-bank-maker/backups").getFullPathName()))
        << replaced.out;

    const auto listed = tolva ({ "card", "ls", cardPath });
    const auto lines = juce::StringArray::fromLines (listed.out.trimEnd());
    EXPECT_EQ (lines[0], "3  Beats  2 samples  1.5 s  132.5 kB");
    EXPECT_EQ (lines[1], "12  Beats  2 samples  1.5 s  132.5 kB");

    // A snapshot maps each path to its content in base64, so the expected bank is the old one with
    // just the info.txt entry exchanged.
    auto renamedDrums = drums;
    renamedDrums["info.txt"] = juce::MemoryBlock ("Beats", 5).toBase64Encoding();
    EXPECT_TRUE (snapshot (card.getChildFile ("Bank 12")) == renamedDrums) << "the samples moved, byte for byte";

    EXPECT_EQ (tolva ({ "card", "rm", cardPath, "3" }).status, 0);
    EXPECT_FALSE (card.getChildFile ("Bank 3").exists());
}

TEST_F (TolvaCard, CheckFixFinishesACardChangeAndNamesAFolderThatDiffersInCase)
{
    // The final check tells the two spellings apart where the scratch folder's file system is
    // case-sensitive.
    ASSERT_TRUE (card.getChildFile ("Bank 12").moveFileTo (card.getChildFile ("BANK 12")));
    const auto checked = tolva ({ "check", cardPath });
    EXPECT_EQ (checked.status, 1);
    EXPECT_TRUE (checked.out.contains ("BANK 12: named \"BANK 12\", which FAT and exFAT take for Bank 12: --fix names it so")) << checked.out;

    const auto fixed = tolva ({ "check", "--fix", cardPath });
    EXPECT_EQ (fixed.status, 0) << fixed.out;
    EXPECT_TRUE (card.getChildFile ("Bank 12/1/s1.wav").existsAsFile());
}
