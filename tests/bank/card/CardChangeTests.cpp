/*
 * Runs card changes through Vesk::makeCardChange on a mounted exFAT card and judges them by
 * comparing snapshots of its files. The fixture mounts the card, points XDG_DATA_HOME at a folder
 * of its own and lays out banks 5 and 6 beside a user file. Tests step in through one process-wide
 * hook that is told a step's name before the step runs: there they record the name, fill the card
 * or end the process. For a kill, a forked child makes the change and dies, while the parent
 * remounts the card and reads what is left.
 */
#include "bank/card/BankStaging.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardListing.h"

#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Card changes on a real exFAT card: each one killed at each of its steps
// (a process of its own, ended by SIGKILL) and then recovered leaves the card
// exactly as before or exactly as after, every other file byte for byte; a
// card that fills, a read-only card, and undo from a backup.

using TestFixtures::MountedCard;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;
using Kind = Vesk::CardChangeRequest::Kind;
using Status = Vesk::CardChangeResult::Status;

namespace
{
    using Snapshot = std::map<juce::String, juce::String>;

    // Zero in to and an empty name are for kinds that use neither, such as a delete. Moves and
    // copies onto an occupied number, like 5 to 6, set force; 5 to 8 goes without, since bank 8 is
    // free.
    Vesk::CardChangeRequest requestOf (Kind kind, int from, int to = 0, bool force = false, const juce::String& name = {})
    {
        Vesk::CardChangeRequest request;
        request.kind = kind;
        request.from = from;
        request.to = to;
        request.force = force;
        request.name = name;
        return request;
    }

    struct ChangeCase
    {
        const char* what;
        Vesk::CardChangeRequest request;
        juce::StringArray steps;    ///< every step it takes, in order
    };

    /** Each change with every step that it takes; a kill up to the journal leaves the card as before, after it as after. */
    const ChangeCase changeCases[] = {
        { "move", requestOf (Kind::move, 5, 8), { "stage folder", "journal", "move 1", "remove old" } },
        { "move over a bank", requestOf (Kind::move, 5, 6, true), { "stage folder", "journal", "move 1", "move 2", "remove old" } },
        { "swap", requestOf (Kind::swap, 5, 6), { "stage folder", "journal", "move 1", "move 2", "move 3", "remove old" } },
        { "copy", requestOf (Kind::copy, 5, 8),
          { "stage folder", "stage 1/Old1.wav", "stage 2/Old2.wav", "stage info.txt", "journal", "move 1", "remove old" } },
        { "copy over a bank", requestOf (Kind::copy, 5, 6, true),
          { "stage folder", "stage 1/Old1.wav", "stage 2/Old2.wav", "stage info.txt", "journal", "move 1", "move 2", "remove old" } },
        { "delete", requestOf (Kind::remove, 5), { "stage folder", "journal", "move 1", "remove old" } },
        { "rename", requestOf (Kind::rename, 5, 0, false, "Renamed"),
          { "stage folder", "stage info.txt", "journal", "move 1", "move 2", "remove old" } },
    };

    // The hook fires before a step is carried out, so a kill at "journal" still comes before the
    // journal is written and counts as before; hence the strict comparison. In the swap "journal"
    // has index 1: "stage folder" (0) and "journal" (1) give false, "move 1" (2) gives true.
    bool isAfterTheJournal (const ChangeCase& c, const juce::String& step)
    {
        return c.steps.indexOf (step) > c.steps.indexOf ("journal");
    }

    class CardChanges : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        MountedCard exfat { MountedCard::FileSystem::exfat, 16 };
        juce::File card;

        // A card that does not mount is a fatal failure here, and GoogleTest then skips the test
        // body, so nothing runs against an empty card path. The data folder is new for each test,
        // which lets a test count backups from zero.
        void SetUp() override
        {
            ASSERT_EQ (exfat.error(), "") << "the exFAT card cannot be mounted";
            card = exfat.folder();
            ::setenv ("XDG_DATA_HOME", temp.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
            layOutCard();
        }

        void TearDown() override
        {
            Vesk::setExportStepHook ({});
            ::unsetenv ("XDG_DATA_HOME");
        }

        void writeBank (int number, const juce::String& name, int numSamples)
        {
            TestFixtures::writeCardBank (card, number, name, numSamples, 20000);
        }

        /** Two banks and a file of the user's. */
        void layOutCard()
        {
            // Wiping the top level also removes a staging folder left by a kill, which would
            // otherwise show up in the next comparison.
            for (const auto& child : card.findChildFiles (juce::File::findFilesAndDirectories, false))
                ASSERT_TRUE (child.isDirectory() ? child.deleteRecursively() : child.deleteFile()) << child.getFullPathName();

            writeBank (5, "Old", 2);
            writeBank (6, "Other", 1);
            ASSERT_TRUE (card.getChildFile ("notes.txt").replaceWithText ("the user's own"));
        }

        /** Runs the change in a process of its own, killed just before the step; false when it never got there. */
        bool killedAt (const juce::String& step, const Vesk::CardChangeRequest& request)
        {
            // The child works on the same mounted card, but the hook it installs exists in its own
            // memory alone, so the parent's later listing and recovery run without one.
            const auto child = fork();

            if (child == 0)
            {
                Vesk::setExportStepHook ([step] (const juce::String& reached)
                {
                    if (reached == step)
                        ::raise (SIGKILL);

                    return true;
                });

                // This returns only if the kill never happened. _exit then ends the child without
                // running destructors, so it neither tears down the fixture it copied nor goes on
                // with the remaining tests.
                Vesk::makeCardChange (card, request);
                ::_exit (0);
            }

            int status = 0;
            waitpid (child, &status, 0);
            // A normal exit and a death by another signal, such as a crash, both give false.
            return WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
        }

        /** What the device holds, not what the system kept of it. */
        void readFromTheDevice()
        {
            ASSERT_EQ (exfat.mountAgain(), "");
        }
    };
}

TEST_F (CardChanges, KilledAtAnyStepAndRecoveredLeaveTheCardAsBeforeOrAsAfter)
{
    for (const auto& c : changeCases)
    {
        SCOPED_TRACE (c.what);
        layOutCard();
        const auto before = snapshot (card);
        ASSERT_TRUE (Vesk::makeCardChange (card, c.request).wasOk());
        const auto after = snapshot (card);
        // If the change altered nothing, the checks below could not tell a rollback from a
        // completed change.
        ASSERT_FALSE (before == after);

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE ("killed at " + step);
            layOutCard();
            ASSERT_TRUE (killedAt (step, c.request)) << "the change never took this step";
            readFromTheDevice();

            // Listing has to come before the snapshot, because it is the call that recovers the
            // card. A copy killed at "stage info.txt" (index 3, journal 4) must come back to
            // before, without its staged files; killed at "remove old" (index 6) it must end as
            // after.
            const auto listing = Vesk::listCard (card);
            EXPECT_TRUE (snapshot (card) == (isAfterTheJournal (c, step) ? after : before))
                << TestFixtures::relativePaths (card).joinIntoString (", ");
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE (listing.problems.empty()) << listing.problems.front().path << ": " << listing.problems.front().text;
        }
    }
}

TEST_F (CardChanges, TheNextChangeFinishesOneCutOffFirst)
{
    ASSERT_TRUE (killedAt ("move 2", requestOf (Kind::swap, 5, 6)));
    readFromTheDevice();
    ASSERT_TRUE (Vesk::findInterruptedCardChange (card).has_value());

    ASSERT_TRUE (Vesk::makeCardChange (card, requestOf (Kind::rename, 5, 0, false, "Swapped")).wasOk());

    EXPECT_FALSE (card.getChildFile (Vesk::cardChangeFolderName).exists());
    // The rename picks its bank by number. Once the swap is finished, number 5 holds the samples
    // that came from Other, so the new name has to sit beside Oth1.wav.
    EXPECT_EQ (card.getChildFile ("Bank 5/info.txt").loadFileAsString(), "Swapped");
    EXPECT_TRUE (card.getChildFile ("Bank 5/1/Oth1.wav").existsAsFile()) << "the swap was finished first";
    EXPECT_TRUE (card.getChildFile ("Bank 6/2/Old2.wav").existsAsFile());
}

TEST_F (CardChanges, AMoveIsARenameThatCopiesNoSample)
{
    std::vector<juce::String> stepsTaken;
    Vesk::setExportStepHook ([&] (const juce::String& step) { stepsTaken.push_back (step); return true; });
    const auto before = snapshot (card.getChildFile ("Bank 5"));

    ASSERT_TRUE (Vesk::makeCardChange (card, requestOf (Kind::move, 5, 9)).wasOk());

    // A copy would report "stage 1/Old1.wav" here; the absence of such a step shows that no sample
    // was written again.
    EXPECT_EQ (stepsTaken, (std::vector<juce::String> { "stage folder", "journal", "move 1", "remove old" }));
    EXPECT_FALSE (card.getChildFile ("Bank 5").exists());
    EXPECT_TRUE (snapshot (card.getChildFile ("Bank 9")) == before);
}

TEST_F (CardChanges, ACopyThatDoesNotFitIsRefusedAndOneThatFillsTheCardLeavesItAsItWas)
{
    const auto before = snapshot (card);
    ASSERT_EQ (exfat.fillLeaving (100000), "");
    const auto filled = snapshot (card);

    const auto refused = Vesk::makeCardChange (card, requestOf (Kind::copy, 5, 8));
    EXPECT_EQ (refused.status, Status::cardFull);
    EXPECT_TRUE (refused.message.matchesWildcard ("Card full: * MB more needed", false)) << refused.message;
    EXPECT_TRUE (snapshot (card) == filled);

    for (const auto& filler : card.findChildFiles (juce::File::findFiles, false, "filler*"))
        ASSERT_TRUE (filler.deleteFile());

    ASSERT_TRUE (snapshot (card) == before);

    // The card fills while the second sample is copied: its free space said it would fit.
    Vesk::setExportStepHook ([this] (const juce::String& step)
    {
        // By now the folder and the first sample are staged, so the failed copy has something to
        // clean up.
        if (step == "stage 2/Old2.wav")
            EXPECT_EQ (exfat.fillLeaving (0), "");

        return true;
    });

    const auto filledMidway = Vesk::makeCardChange (card, requestOf (Kind::copy, 5, 8));
    Vesk::setExportStepHook ({});
    EXPECT_EQ (filledMidway.status, Status::cardFull);
    EXPECT_TRUE (filledMidway.message.startsWith ("Card full: ")) << filledMidway.message;

    for (const auto& filler : card.findChildFiles (juce::File::findFiles, false, "filler*"))
        ASSERT_TRUE (filler.deleteFile());

    // No listing runs between the failed copy and this snapshot, so makeCardChange itself has to
    // remove what it staged.
    readFromTheDevice();
    EXPECT_TRUE (snapshot (card) == before) << TestFixtures::relativePaths (card).joinIntoString (", ");
}

TEST_F (CardChanges, AReadOnlyCardIsListedAndEveryChangeOnItChangesNothing)
{
    const auto before = snapshot (card);
    ASSERT_EQ (exfat.remount (true), "");

    const auto listing = Vesk::listCard (card);
    EXPECT_TRUE (listing.readOnly);
    EXPECT_EQ (listing.banks.size(), 2u);

    for (const auto& c : changeCases)
    {
        SCOPED_TRACE (c.what);
        const auto result = Vesk::makeCardChange (card, c.request);
        EXPECT_EQ (result.status, Status::readOnly);
        EXPECT_EQ (result.message, "Card is read-only");
    }

    ASSERT_EQ (exfat.remount (false), "");
    EXPECT_TRUE (snapshot (card) == before);
    EXPECT_TRUE (Vesk::listBackups().empty()) << "nothing was backed up for a change not made";
}

TEST_F (CardChanges, UndoOfADeleteOrAReplacePutsTheBankBackByteForByte)
{
    const auto before = snapshot (card);

    // Each request costs a bank its place: the delete takes 5, while the copy and the move put 5
    // over 6. The backup is therefore of Old once and of Other twice.
    for (const auto& request : { requestOf (Kind::remove, 5), requestOf (Kind::copy, 5, 6, true), requestOf (Kind::move, 5, 6, true) })
    {
        layOutCard();
        const auto changed = Vesk::makeCardChange (card, request);
        ASSERT_TRUE (changed.wasOk()) << changed.message;
        ASSERT_TRUE (changed.backup.has_value());
        EXPECT_EQ (changed.backup->name, request.kind == Kind::remove ? "Old" : "Other");
        EXPECT_EQ (Vesk::listBackups().front().folder, changed.backup->folder) << "the newest comes first";

        // After the copy or the move, number 6 holds Old's samples, which the undo has to
        // displace. The three changes account for three backups, so the final count of at least
        // four needs one made by an undo.
        const auto undone = Vesk::restoreBackup (*changed.backup);
        ASSERT_TRUE (undone.wasOk()) << undone.message;
        readFromTheDevice();

        const auto restored = snapshot (card);

        for (const auto& [path, content] : before)
            if (path.startsWith ("Bank " + juce::String (changed.backup->number)))
                EXPECT_TRUE (restored.count (path) == 1 && restored.at (path) == content) << path;
    }

    // An undo that replaced a bank kept that one too, so that it can be redone.
    EXPECT_GE (Vesk::listBackups().size(), 4u);
}

TEST (CardChangePlans, ARenameToANameTheModuleCannotShowIsRefusedBeforeAnythingIsWritten)
{
    ScopedTempFolder temp;
    const auto card = temp.getChildFile ("card");
    TestFixtures::writeCardBank (card, 5, "Old", 1, 2000);
    const auto before = snapshot (card);

    // "NineChars" is one character over the limit. "Two\nLine" has exactly eight, line break
    // included, so its length cannot be the reason for its refusal.
    const struct { const char* name; const char* refusal; } cases[] = {
        { "NineChars", "a bank name is at most 8 characters" },
        { "Two\nLine", "a bank name holds no line break" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Vesk::planCardChange (card, requestOf (Kind::rename, 5, 0, false, c.name)).refusal, c.refusal);
        EXPECT_EQ (Vesk::makeCardChange (card, requestOf (Kind::rename, 5, 0, false, c.name)).status, Status::refused);
        EXPECT_TRUE (snapshot (card) == before);
    }

    // Eight characters is the longest name allowed, which pins the limit from the other side.
    EXPECT_TRUE (Vesk::planCardChange (card, requestOf (Kind::rename, 5, 0, false, "EightChr")).canBeMade());
}
