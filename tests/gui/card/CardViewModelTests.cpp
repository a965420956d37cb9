/*
 * Checks how the card view's commands change bank folders on disk, and what the view model then
 * says of selection, questions and undo. The model gets a runner that does the work and its
 * completion before returning, so a check can follow a command directly with no message loop.
 * Results are read mostly from the card itself, by a new listing or a snapshot, rather than from
 * the model's own state. One test stands apart, on a mounted file system that can be made
 * read-only.
 */
#include "gui/card/CardViewModel.h"

#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// The card view's state on a card folder of the test's own, the changes run
// in place: the selection, cut and paste as a move or a swap, copy, delete
// after its question, and undo and redo through the backups.

using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;

namespace
{
    class CardView : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        juce::File card = temp.getChildFile ("card");
        std::unique_ptr<Vesk::CardViewModel> view;

        // The data folder is redirected and the banks are written before the view model is built,
        // since tests read banks from it without a refresh first.
        void SetUp() override
        {
            ::setenv ("XDG_DATA_HOME", temp.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
            writeBank (1, "Drums", 2);
            writeBank (2, "Keys", 1);
            view = std::make_unique<Vesk::CardViewModel> (card, [] (auto work, auto whenDone) { work(); whenDone(); });
        }

        // The variable belongs to the whole process, so left set it would point later tests at
        // this test's folder.
        void TearDown() override
        {
            ::unsetenv ("XDG_DATA_HOME");
        }

        void writeBank (int number, const juce::String& name, int numSamples)
        {
            TestFixtures::writeCardBank (card, number, name, numSamples, 4410);
        }

        /** The banks on the card as "number name", in order. */
        juce::String banks() const
        {
            juce::StringArray shown;

            // Listed anew from the disk, so the text shows what a change did to the card, whatever
            // the model holds.
            for (const auto& bank : Vesk::listCard (card).banks)
                shown.add (juce::String (bank.number) + " " + bank.name);

            return shown.joinIntoString (", ");
        }

        // The selected number is the target of a paste, so it also ends as the selection.
        void pasteAt (int number)
        {
            view->select (number);
            view->paste();
        }
    };
}

TEST_F (CardView, OpensOnBankOneAndMovesInReadingOrder)
{
    EXPECT_EQ (view->getSelected(), 1);
    EXPECT_EQ (view->bankAt (1)->name, "Drums");
    EXPECT_EQ (view->bankAt (3), nullptr);

    struct Step { int from, columns, rows, to; };
    // Numbers lie in rows of ten and end at 99: one row down from 5 is 15, while from 95 it would
    // be 105, so the selection stays.
    const Step steps[] = {
        { 10, 1, 0, 11 },   // Right from the end of a row goes on to the next
        { 11, -1, 0, 10 },
        { 5, 0, 1, 15 },
        { 5, 0, -1, 5 },    // nothing above the first row
        { 99, 1, 0, 99 },
        { 95, 0, 1, 95 },   // no 105
        { 1, -1, 0, 1 },
    };

    for (const auto& step : steps)
    {
        view->select (step.from);
        view->moveSelection (step.columns, step.rows);
        EXPECT_EQ (view->getSelected(), step.to) << step.from << " by " << step.columns << ", " << step.rows;
    }
}

TEST_F (CardView, CutAndPasteMovesOntoAFreeNumberAndSwapsOntoABank)
{
    // Bank 1 is selected from the start, so Drums is what gets cut.
    view->cut();
    pasteAt (7);
    EXPECT_EQ (banks(), "2 Keys, 7 Drums");
    EXPECT_EQ (view->getSelected(), 7);
    EXPECT_FALSE (view->canPaste()) << "what was cut is pasted once";

    view->select (2);
    view->cut();
    // Number 7 now holds Drums, so Keys goes there and Drums takes the number Keys left, 2.
    pasteAt (7);
    EXPECT_EQ (banks(), "2 Drums, 7 Keys");
    EXPECT_FALSE (view->getQuestion().has_value()) << "a swap deletes nothing";

    // The swap comes back as one step. Two undos end the history, so the cuts made no steps of
    // their own.
    view->undo();
    EXPECT_EQ (banks(), "2 Keys, 7 Drums");
    view->undo();
    EXPECT_EQ (banks(), "1 Drums, 2 Keys");
    EXPECT_FALSE (view->canUndo());

    view->redo();
    view->redo();
    EXPECT_EQ (banks(), "2 Drums, 7 Keys");
    EXPECT_FALSE (view->canRedo());
}

TEST_F (CardView, CopyPastesAgainAndAsksBeforeReplacing)
{
    const auto before = snapshot (card);
    view->copy();
    pasteAt (3);
    pasteAt (4);
    EXPECT_EQ (banks(), "1 Drums, 2 Keys, 3 Drums, 4 Drums");

    pasteAt (2);
    ASSERT_EQ (view->getQuestion(), juce::String ("Replace Bank 2 (Keys)?"));
    EXPECT_FALSE (view->canWrite()) << "nothing else is done while the question is open";
    // Cancelling drops the question but not the copy: the paste below asks again with no new copy.
    view->cancel();
    EXPECT_EQ (banks(), "1 Drums, 2 Keys, 3 Drums, 4 Drums");

    pasteAt (2);
    view->confirm();
    EXPECT_EQ (banks(), "1 Drums, 2 Drums, 3 Drums, 4 Drums");

    // Three undos for the pastes onto 2, 4 and 3; the cancelled one left no step.
    view->undo();
    view->undo();
    view->undo();
    EXPECT_EQ (snapshot (card), before) << "the replaced bank came back from its backup byte for byte";
}

TEST_F (CardView, DeleteAsksFirstAndUndoBringsTheBankBackByteForByte)
{
    const auto before = snapshot (card);
    view->deleteSelected();
    ASSERT_EQ (view->getQuestion(), juce::String ("Delete Bank 1 (Drums)?"));
    EXPECT_EQ (banks(), "1 Drums, 2 Keys");

    view->confirm();
    EXPECT_EQ (banks(), "2 Keys");
    EXPECT_FALSE (view->canDelete()) << "an empty number has nothing to delete";

    view->undo();
    EXPECT_EQ (snapshot (card), before);
    EXPECT_EQ (view->bankAt (1)->name, "Drums");

    // Redo deletes at once, with no second question.
    view->redo();
    EXPECT_EQ (banks(), "2 Keys");
}

TEST_F (CardView, RenameIsUndone)
{
    view->select (2);
    view->renameSelected ("Piano");
    EXPECT_EQ (banks(), "1 Drums, 2 Piano");
    view->undo();
    EXPECT_EQ (banks(), "1 Drums, 2 Keys");
}

TEST_F (CardView, ACardThatGoesAwayTakesNoChange)
{
    ASSERT_TRUE (card.deleteRecursively());
    view->refresh();
    EXPECT_TRUE (view->isGone());
    EXPECT_FALSE (view->canWrite());
    // The card is gone from the disk, so this name can come only from the listing read before.
    EXPECT_EQ (view->bankAt (1)->name, "Drums") << "the last listing stays on show";
}

TEST_F (CardView, ABankWithAProblemIsMarkedAndFixProblemsMendsIt)
{
    // A stray file beside the samples of Bank 2 makes the problem, so Bank 1 must stay unmarked.
    ASSERT_TRUE (card.getChildFile ("Bank 2/1/._Key1.wav").replaceWithText ("a file manager's"));
    view->refresh();
    EXPECT_FALSE (view->hasProblem (1));
    ASSERT_TRUE (view->hasProblem (2));

    view->fixProblems();
    EXPECT_FALSE (view->hasProblem (2));
    EXPECT_TRUE (view->getListing().problems.empty());
    // Both banks are still there under their names: mending took away the problem, not the bank.
    EXPECT_EQ (banks(), "1 Drums, 2 Keys");
}

TEST (ReadOnlyCardView, SaysTheCardIsReadOnlyBeforeAskingAnything)
{
    ScopedTempFolder temp;
    // Mounted for real, so that writes are refused by the file system itself.
    TestFixtures::MountedCard tmpfs { TestFixtures::MountedCard::FileSystem::tmpfs, 8 };
    ASSERT_EQ (tmpfs.error(), "");
    TestFixtures::writeCardBank (tmpfs.folder(), 1, "Drums", 1, 4410);
    // The bank has to be written first, as nothing can be once the card is read-only.
    ASSERT_EQ (tmpfs.remount (true), "");

    Vesk::CardViewModel view (tmpfs.folder(), [] (auto work, auto whenDone) { work(); whenDone(); });
    view.deleteSelected();
    EXPECT_FALSE (view.getQuestion().has_value()) << "asked " << view.getQuestion().value_or ("");
    EXPECT_EQ (view.getMessage(), "Card is read-only");
    EXPECT_EQ (view.bankAt (1)->name, "Drums");
    // Made writable again at the end, and checked, like each step of the mount.
    EXPECT_EQ (tmpfs.remount (false), "");
}
