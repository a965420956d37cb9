/*
 * Exports a new bank 5 over an old one under a table of faults, on three kinds of card, and checks
 * both the reported status and the files left behind. For each case runCase lays out the old card,
 * arranges the fault, exports, restores the card and finishes an interrupted swap before comparing
 * snapshots. A fault is either a real change to the card, made through MountedCard, or the step
 * hook answering false; strikesAsRefusal decides which. The hook belongs to the whole process, so
 * it has to be cleared before the card is laid out or recovered.
 */
#include "bank/card/BankExport.h"
#include "bank/card/BankLayout.h"
#include "bank/card/BankStaging.h"

#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// An export meets a card that fills, turns read-only, refuses a file or is
// pulled at a chosen step. Afterwards the card holds the old bank byte for
// byte, or, once the interrupted swap is finished, the whole new one; other
// banks and files are never touched. On the temporary folder, which cannot
// fill or be pulled, each fault is a step the device refuses.

using TestFixtures::MountedCard;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;
using Status = Vesk::ExportResult::Status;

namespace
{
    enum class CardKind { temporaryFolder, tmpfs, exfat };

    enum class Fault
    {
        fill,       ///< the card takes no more bytes
        readOnly,   ///< the card is remounted read-only
        refuse,     ///< the device refuses this one step
        pull        ///< the card is gone: every step from here fails
    };

    enum class Outcome { oldBank, newBank };

    struct FaultCase
    {
        const char* what;
        const char* step;           ///< where the fault strikes; none: before the export starts
        Fault fault;
        Outcome outcome;
        Status onRealCard;          ///< as a mounted card reports it
        Status whenRefused;         ///< as the temporary folder reports it, where each fault is a refused step
    };

    // The journal is the turning point: a fault up to and including that step leaves the old bank,
    // while one at a swap step or later ends in the new bank once the swap is finished. A card
    // that is read-only from the start is reported as badLocation, but one that turns read-only
    // midway as couldNotWrite.
    const FaultCase faultCases[] = {
        { "a card full before the export", nullptr, Fault::fill, Outcome::oldBank, Status::cardFull, Status::couldNotWrite },
        { "the card filling at the first file", "stage 1", Fault::fill, Outcome::oldBank, Status::cardFull, Status::couldNotWrite },
        { "the card filling in the middle of the bank", "stage 3", Fault::fill, Outcome::oldBank, Status::cardFull, Status::couldNotWrite },
        { "the card filling at info.txt", "stage info.txt", Fault::fill, Outcome::oldBank, Status::cardFull, Status::couldNotWrite },
        { "the card filling at the journal", "journal", Fault::fill, Outcome::oldBank, Status::cardFull, Status::couldNotWrite },
        { "a read-only card", nullptr, Fault::readOnly, Outcome::oldBank, Status::badLocation, Status::couldNotWrite },
        { "the card turning read-only midway", "stage 2", Fault::readOnly, Outcome::oldBank, Status::couldNotWrite, Status::couldNotWrite },
        { "a sample file the device refuses", "stage 2", Fault::refuse, Outcome::oldBank, Status::couldNotWrite, Status::couldNotWrite },
        { "the card pulled while staging", "stage 3", Fault::pull, Outcome::oldBank, Status::couldNotWrite, Status::couldNotWrite },
        { "a move of the swap refused", "swap in 2", Fault::refuse, Outcome::newBank, Status::couldNotWrite, Status::couldNotWrite },
        { "the card pulled while swapping", "swap out 2", Fault::pull, Outcome::newBank, Status::couldNotWrite, Status::couldNotWrite },
        { "the card pulled while removing the old bank", "remove old", Fault::pull, Outcome::newBank, Status::couldNotWrite, Status::couldNotWrite },
    };

    class CardFaults : public testing::TestWithParam<CardKind>
    {
    protected:
        ScopedTempFolder temp;
        // Stays null for the temporary folder, and onRealCard relies on that.
        std::unique_ptr<MountedCard> mounted;
        juce::File card;
        Vesk::Bank oldBank, otherBank, newBank;

        void SetUp() override
        {
            if (GetParam() == CardKind::temporaryFolder)
            {
                card = temp.getChildFile ("card");
                ASSERT_TRUE (card.createDirectory().wasOk());
            }
            else
            {
                mounted = std::make_unique<MountedCard> (GetParam() == CardKind::exfat ? MountedCard::FileSystem::exfat
                                                                                        : MountedCard::FileSystem::tmpfs, 8);
                ASSERT_EQ (mounted->error(), "") << "the card cannot be mounted";
                card = mounted->folder();
            }

            oldBank = bankOf ("5", "Old", 2);
            otherBank = bankOf ("6", "Other", 1);
            newBank = bankOf ("5", "Fat2", 4);
        }

        void TearDown() override
        {
            Vesk::setExportStepHook ({});
        }

        bool onRealCard() const     { return mounted != nullptr; }

        // Source files carry the full bank name, but the names on the card use its first three
        // letters and the channel: "Fat2" with four samples gives Fat1 to Fat4, hence the path
        // "Bank 5/4/Fat4.wav". The noise seed is the channel plus ten times the number, so channel
        // 1 of bank 5 uses 51 and channel 1 of bank 6 uses 61.
        Vesk::Bank bankOf (const juce::String& number, const juce::String& name, int numSamples)
        {
            Vesk::Bank bank;
            bank.numberText = number;
            bank.name = name;

            for (int channel = 1; channel <= numSamples; ++channel)
            {
                const auto file = temp.getChildFile (name + juce::String (channel) + ".wav");
                TestFixtures::writeWav (file, TestFixtures::makeNoise (2, 24000, 0.5f, channel + 10 * number.getIntValue()), 48000.0);
                const auto loaded = Vesk::loadSample (file);
                // EXPECT rather than ASSERT, because an ASSERT returns without a value and this
                // function has to return a bank.
                EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName();
                bank.channel (channel) = { loaded.sample, name.substring (0, 3) + juce::String (channel) };
            }

            return bank;
        }

        juce::File bankFolder() const   { return card.getChildFile ("Bank 5"); }

        /** The card as it was before any export: the old bank beside another, and a file of the user's. */
        void layOutOldCard()
        {
            for (const auto& child : card.findChildFiles (juce::File::findFilesAndDirectories, false))
                ASSERT_TRUE (child.isDirectory() ? child.deleteRecursively() : child.deleteFile()) << child.getFullPathName();

            // These exports go through the step hook as well, so no fault may be installed while
            // the card is being laid out.
            ASSERT_TRUE (Vesk::exportBank (otherBank, card).wasOk());
            ASSERT_TRUE (Vesk::exportBank (oldBank, card).wasOk());
            ASSERT_TRUE (card.getChildFile ("notes.txt").replaceWithText ("the user's own"));
        }

        /** Makes the fault happen, for real on a mounted card. */
        void strike (Fault fault)
        {
            // Needs a mounted card. Both callers ask strikesAsRefusal first, and it is true on the
            // temporary folder, so mounted is not null here.
            if (fault == Fault::fill)
                EXPECT_EQ (mounted->fillLeaving (0), "");
            else if (fault == Fault::readOnly)
                EXPECT_EQ (mounted->remount (true), "");
            else if (fault == Fault::pull && GetParam() == CardKind::exfat)
                mounted->pull();
        }

        /** Whether the step is to fail: on the temporary folder every fault is a refused step. */
        bool strikesAsRefusal (Fault fault) const
        {
            return ! onRealCard() || fault == Fault::refuse || (fault == Fault::pull && GetParam() == CardKind::tmpfs);
        }

        void installFault (const FaultCase& c)
        {
            // The flag has to outlive this function, since the hook is called later, during the
            // export; the shared pointer keeps it alive. The case is captured by copy for the same
            // reason: runCase may pass a temporary one. Its step must not be null, as the hook
            // compares against it.
            auto struck = std::make_shared<std::atomic<bool>> (false);

            Vesk::setExportStepHook ([this, c, struck] (const juce::String& step)
            {
                // Steps other than the chosen one go ahead, except after a pull, which applies to
                // all that follow. On tmpfs a pull at "swap out 2" thus refuses that step and each
                // one after it. On exFAT the card is really pulled once, and the hook then answers
                // true, leaving the later steps to fail by themselves.
                if (step != c.step && ! (c.fault == Fault::pull && struck->load()))
                    return true;

                const auto firstTime = ! struck->exchange (true);

                if (firstTime && ! strikesAsRefusal (c.fault))
                    strike (c.fault);

                return ! strikesAsRefusal (c.fault);
            });
        }

        /** The card as the next user sees it: writable, mounted afresh, without the test's filler. */
        void restoreCard()
        {
            if (! onRealCard())
                return;

            // The order matters: a pulled card has to be mounted before it can be made writable,
            // and it has to be writable before the filler can be deleted.
            EXPECT_EQ (mounted->mountAgain(), "");
            EXPECT_EQ (mounted->remount (false), "");

            for (const auto& filler : card.findChildFiles (juce::File::findFiles, false, "filler*.bin"))
                EXPECT_TRUE (filler.deleteFile());
        }

        void runCase (const FaultCase& c, const std::map<juce::String, juce::String>& oldCard,
                      const std::map<juce::String, juce::String>& oldBankFolder, const std::map<juce::String, juce::String>& newCard)
        {
            SCOPED_TRACE (c.what);
            layOutOldCard();

            // With no step given, a mounted card is struck before the export begins. The temporary
            // folder can only refuse steps, so there the fault is moved to "stage folder", the
            // first step.
            if (c.step == nullptr && strikesAsRefusal (c.fault))
                installFault ({ c.what, "stage folder", c.fault, c.outcome, c.onRealCard, c.whenRefused });
            else if (c.step == nullptr)
                strike (c.fault);
            else
                installFault (c);

            // One file at a time keeps the steps in a fixed order, so a fault at "stage 3" finds
            // the first two samples already staged.
            const auto result = Vesk::exportBank (newBank, card, {}, {}, Vesk::ExportConcurrency::one);
            Vesk::setExportStepHook ({});
            restoreCard();

            EXPECT_EQ (result.status, onRealCard() ? c.onRealCard : c.whenRefused);

            if (result.status == Status::cardFull)
            {
                EXPECT_GT (result.bytesShort, 0);
                // The shortage is rounded up to whole megabytes, so the message does not
                // understate it: 1 byte short gives 1 MB, 1000000 still gives 1, and 1000001 gives
                // 2.
                EXPECT_EQ (Vesk::describeExportResult (result),
                           "Export fail. Card full: " + juce::String ((result.bytesShort + 999999) / 1000000) + " MB more needed");
            }

            // Checked before recovery runs, so the old bank must have stayed intact all along, not
            // merely been put back. Where the new bank is expected, the folder may be half swapped
            // at this point.
            if (c.outcome == Outcome::oldBank)
            {
                EXPECT_TRUE (snapshot (bankFolder()) == oldBankFolder) << "the old bank was touched";
            }

            // Expected to return true even where the fault came before the journal and there is no
            // swap to finish. The comparison of the whole card then also catches staged files left
            // behind.
            EXPECT_TRUE (Vesk::finishInterruptedExport (bankFolder()));
            EXPECT_TRUE (snapshot (card) == (c.outcome == Outcome::oldBank ? oldCard : newCard))
                << TestFixtures::relativePaths (card).joinIntoString (", ");
        }
    };
}

TEST_P (CardFaults, LeaveTheOldBankOrTheWholeNewOne)
{
    layOutOldCard();
    const auto oldCard = snapshot (card);
    const auto oldBankFolder = snapshot (bankFolder());

    ASSERT_TRUE (Vesk::exportBank (newBank, card).wasOk());
    const auto newCard = snapshot (card);
    // These two paths confirm that the reference snapshot holds the new bank and still has its
    // neighbour, before twelve cases are measured against it.
    ASSERT_EQ (newCard.count ("Bank 5/4/Fat4.wav"), 1u);
    ASSERT_EQ (newCard.count ("Bank 6/1/Oth1.wav"), 1u);

    for (const auto& c : faultCases)
        runCase (c, oldCard, oldBankFolder, newCard);
}

TEST_P (CardFaults, ExportingAgainFinishesAnInterruptedSwapFirst)
{
    layOutOldCard();
    // Refusing this step stops the swap partway, after the journal, so the next export finds work
    // to finish.
    Vesk::setExportStepHook ([] (const juce::String& step) { return step != "swap in 3"; });
    EXPECT_EQ (Vesk::exportBank (newBank, card).status, Status::couldNotWrite);
    Vesk::setExportStepHook ({});
    ASSERT_TRUE (Vesk::findInterruptedExport (bankFolder()).has_value());

    // The next export, of another bank in the same folder, starts from the whole bank the first one staged.
    auto renamed = newBank;
    renamed.name = "Again";
    // The second export brings nothing for channel 4, and the old bank had samples in channels 1
    // and 2 alone. Fat4.wav can therefore be in the folder afterwards only if the interrupted
    // export was finished first.
    renamed.channel (4) = {};
    ASSERT_TRUE (Vesk::exportBank (renamed, card).wasOk());

    EXPECT_FALSE (Vesk::BankStaging::stagingFolderOf (bankFolder()).exists());
    EXPECT_EQ (bankFolder().getChildFile ("info.txt").loadFileAsString(), "Again");
    EXPECT_TRUE (bankFolder().getChildFile ("4/Fat4.wav").existsAsFile()) << "channel 4 of the finished export stays";
}

INSTANTIATE_TEST_SUITE_P (Cards, CardFaults, testing::Values (CardKind::temporaryFolder, CardKind::tmpfs, CardKind::exfat),
                          [] (const testing::TestParamInfo<CardKind>& kind)
                          {
                              // GoogleTest builds the test names from these strings, so they have
                              // to be unique and made of letters, digits or underscores.
                              switch (kind.param)
                              {
                                  case CardKind::temporaryFolder:   return "TemporaryFolder";
                                  case CardKind::tmpfs:             return "Tmpfs";
                                  case CardKind::exfat:             return "Exfat";
                              }

                              return "";
                          });
