/*
 * Checks what Vesk::listCard reports for cards laid out by hand, and that changes and exports
 * treat awkward folders the same way. Each test builds its tree with writeSample and plain file
 * calls, lists it and compares banks, samples and problems with what was put there; the last three
 * then hand the same card to makeCardChange, and the link test to exportBank too. The large
 * listing runs on a mounted exFAT card, the others in an ordinary folder, which can hold symbolic
 * links and names of raw bytes.
 */
#include "bank/card/BankExport.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardListing.h"

#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The card as the module finds it, read from headers alone; bad input: links,
// names that are not UTF-8, folders named Bank N but for case.

using TestFixtures::MountedCard;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;

namespace
{
    constexpr int framesPerSecond = 44100;

    /** A module sample of a length in frames, each channel's its own. */
    void writeSample (const juce::File& file, int numFrames, int seed)
    {
        // Creating the parent folders here lets callers name a path such as "Bank 1/1/x.wav" on an
        // empty card.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        TestFixtures::writeWav (file, TestFixtures::makeNoise (1, numFrames, 0.5f, seed), (double) framesPerSecond);
    }

    Vesk::CardChangeRequest requestOf (Vesk::CardChangeRequest::Kind kind, int from, int to = 0)
    {
        Vesk::CardChangeRequest request;
        request.kind = kind;
        request.from = from;
        request.to = to;
        return request;
    }

    /** The bytes of a name that no UTF-8 text holds: "caf" and Latin-1's e acute. */
    const std::string latin1Name { "caf\xe9.wav" };
}

TEST (CardListing, ListsNinetyNineBanksOfEightSamplesFromTheirHeaders)
{
    MountedCard exfat (MountedCard::FileSystem::exfat, 32);
    ASSERT_EQ (exfat.error(), "") << "the exFAT card cannot be mounted";
    const auto card = exfat.folder();
    const auto sample = card.getChildFile ("one.wav");
    // 441 frames at 44100 per second last 0.01 s, the length expected of the listed samples below.
    writeSample (sample, 441, 1);

    for (int number = 1; number <= 99; ++number)
    {
        const auto bank = card.getChildFile ("Bank " + juce::String (number));

        for (int channel = 1; channel <= 8; ++channel)
        {
            const auto channelFolder = bank.getChildFile (juce::String (channel));
            ASSERT_TRUE (channelFolder.createDirectory().wasOk());
            ASSERT_TRUE (sample.copyFileTo (channelFolder.getChildFile ("s" + juce::String (channel) + ".wav")));
        }

        ASSERT_TRUE (bank.getChildFile ("info.txt").replaceWithText ("Kit" + juce::String (number)));
    }

    // The template was needed only for copying; the banks are to be all that the card holds, apart
    // from the folder added next.
    ASSERT_TRUE (sample.deleteFile());
    // One past the highest bank number, so it must turn up as the single problem and not as a
    // hundredth bank.
    ASSERT_TRUE (card.getChildFile ("Bank 100").createDirectory().wasOk());
    // Mounting afresh makes the listing read the card itself rather than what the system still had
    // in memory.
    ASSERT_EQ (exfat.mountAgain(), "");

    const auto listing = Vesk::listCard (card);

    ASSERT_TRUE (listing.readable);
    ASSERT_EQ (listing.banks.size(), 99u);
    EXPECT_GT (listing.totalBytes, 30000000);
    EXPECT_GT (listing.freeBytes, 0);
    EXPECT_LT (listing.freeBytes, listing.totalBytes);

    for (int number = 1; number <= 99; ++number)
    {
        // Looking banks up by number minus one also checks their order: it has to be numeric, with
        // Bank 2 ahead of Bank 10, which sorting by plain text would reverse.
        const auto& bank = listing.banks[(size_t) number - 1];
        EXPECT_EQ (bank.number, number);
        EXPECT_EQ (bank.name, "Kit" + juce::String (number));
        ASSERT_EQ (bank.samples.size(), 8u);
        EXPECT_EQ (bank.samples[7].channel, 8);
        EXPECT_EQ (bank.samples[7].file, "s8.wav");
        EXPECT_DOUBLE_EQ (bank.samples[7].seconds, 0.01);
        // The eight samples are copies of one file, so they are equal in size. The rest is
        // info.txt, which holds just the name in ASCII, one byte a character: "Kit7" adds 4 bytes
        // and "Kit42" adds 5.
        EXPECT_EQ (bank.bytes, 8 * bank.samples[0].bytes + (juce::int64) bank.name.length());
    }

    ASSERT_EQ (listing.problems.size(), 1u);
    EXPECT_EQ (listing.problems[0].path, "Bank 100");
    EXPECT_TRUE (listing.problems[0].text.startsWith ("not a bank folder")) << listing.problems[0].text;
}

TEST (CardListing, TheModulesFileOfEachChannelAndANameThatDiffersInCaseAlone)
{
    ScopedTempFolder temp;
    const auto card = temp.getChildFile ("card");
    // Three files share channel 2, and each has its own length, so the seconds reveal which one
    // was read: b.wav 0.5, a10.wav 1 and a9.wav 2. Numbers within names count as numbers, which
    // puts a9 ahead of a10; plain text order would pick a10.
    writeSample (card.getChildFile ("bank 3/2/b.wav"), framesPerSecond / 2, 1);
    writeSample (card.getChildFile ("bank 3/2/a10.wav"), framesPerSecond, 2);
    writeSample (card.getChildFile ("bank 3/2/a9.wav"), framesPerSecond * 2, 3);
    // Ends in .wav but holds no audio, and must not be taken for the channel's sample.
    ASSERT_TRUE (card.getChildFile ("bank 3/2/._a1.wav").replaceWithText ("junk"));

    const auto listing = Vesk::listCard (card);

    ASSERT_EQ (listing.banks.size(), 1u);
    EXPECT_EQ (listing.banks[0].number, 3);
    EXPECT_EQ (listing.banks[0].folderName, "bank 3");
    ASSERT_EQ (listing.banks[0].samples.size(), 1u);
    EXPECT_EQ (listing.banks[0].samples[0].file, "a9.wav") << "in name order, as the module plays them";
    EXPECT_DOUBLE_EQ (listing.banks[0].samples[0].seconds, 2.0);

    // Searched for by path, because the listing may report other problems with this folder as
    // well.
    const auto named = std::find_if (listing.problems.begin(), listing.problems.end(),
                                     [] (const Vesk::CardProblem& p) { return p.path == "bank 3"; });
    ASSERT_NE (named, listing.problems.end());
    EXPECT_TRUE (named->text.contains ("--fix")) << named->text;

    ASSERT_TRUE (Vesk::makeCardChange (card, requestOf (Vesk::CardChangeRequest::Kind::fixName, 3)).wasOk());
    EXPECT_TRUE (card.getChildFile ("Bank 3/2/a9.wav").existsAsFile());
    // This check needs a file system that tells upper case from lower, as the temporary folder's
    // does. On exFAT "bank 3" would still find the renamed folder.
    EXPECT_FALSE (card.getChildFile ("bank 3").exists());
}

TEST (CardListing, ANameThatIsNotUtf8IsShownEscapedAndCopiedAsItIs)
{
    ScopedTempFolder temp;
    ::setenv ("XDG_DATA_HOME", temp.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    const auto card = temp.getChildFile ("card");
    writeSample (card.getChildFile ("Bank 1/1/x.wav"), 100, 1);
    ASSERT_TRUE (card.getChildFile ("Bank 1/info.txt").replaceWithText ("Kit"));
    // The file is renamed through the C call on a std::string, because a juce::String holds
    // Unicode text and cannot carry the lone byte.
    const auto channelFolder = card.getChildFile ("Bank 1/1").getFullPathName().toStdString();
    ASSERT_EQ (::rename ((channelFolder + "/x.wav").c_str(), (channelFolder + "/" + latin1Name).c_str()), 0);

    const auto listing = Vesk::listCard (card);
    ASSERT_EQ (listing.banks.size(), 1u);
    ASSERT_EQ (listing.banks[0].samples.size(), 1u);
    // The one byte e9 is shown as four characters, a backslash followed by xe9, so the listed name
    // is text for display and not a path that opens the file.
    EXPECT_EQ (listing.banks[0].samples[0].file, "caf\\xe9.wav");
    EXPECT_GT (listing.banks[0].samples[0].bytes, 0);
    EXPECT_TRUE (listing.problems.empty()) << "the check reads it too: " << listing.problems.front().path << ": "
                                           << listing.problems.front().text;

    ASSERT_TRUE (Vesk::makeCardChange (card, requestOf (Vesk::CardChangeRequest::Kind::copy, 1, 2)).wasOk());
    const auto copied = card.getChildFile ("Bank 2/1").getFullPathName().toStdString() + "/" + latin1Name;
    // Read back as raw bytes: the copy must keep the original name, not the escaped form.
    const auto copiedEntries = Vesk::CardFiles::entriesOf (card.getChildFile ("Bank 2/1").getFullPathName().toStdString());
    ASSERT_EQ (copiedEntries.size(), 1u);
    EXPECT_EQ (copiedEntries[0].name, latin1Name);
    EXPECT_EQ (copiedEntries[0].bytes, listing.banks[0].samples[0].bytes);

    ASSERT_TRUE (Vesk::makeCardChange (card, requestOf (Vesk::CardChangeRequest::Kind::remove, 2)).wasOk());
    EXPECT_EQ (Vesk::CardFiles::kindOf (copied), Vesk::CardFiles::Kind::missing);
    ::unsetenv ("XDG_DATA_HOME");
}

TEST (CardListing, ABankFolderThatIsALinkOrHoldsOneIsAProblemAndNeverWrittenThrough)
{
    ScopedTempFolder temp;
    ::setenv ("XDG_DATA_HOME", temp.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    const auto elsewhere = temp.getChildFile ("elsewhere");
    const auto card = temp.getChildFile ("card");
    writeSample (elsewhere.getChildFile ("Bank 5/1/kept.wav"), 100, 1);
    writeSample (card.getChildFile ("Bank 6/1/own.wav"), 100, 2);
    // The file the call is made on is the target and the argument is the link to create, so the
    // card's Bank 5 points outside the card. Bank 6 is a real folder with a link as its channel 2.
    ASSERT_TRUE (elsewhere.getChildFile ("Bank 5").createSymbolicLink (card.getChildFile ("Bank 5"), false));
    ASSERT_TRUE (elsewhere.getChildFile ("Bank 5/1").createSymbolicLink (card.getChildFile ("Bank 6/2"), false));
    const auto elsewhereBefore = snapshot (elsewhere);
    const auto cardBefore = snapshot (card);

    const auto listing = Vesk::listCard (card);
    ASSERT_EQ (listing.banks.size(), 1u);
    EXPECT_EQ (listing.banks[0].number, 6);

    juce::StringArray problemPaths;

    for (const auto& problem : listing.problems)
        if (problem.text.contains ("symbolic link"))
            problemPaths.add (problem.path);

    EXPECT_EQ (problemPaths, juce::StringArray ({ "Bank 5", "Bank 6/2" }));

    using Kind = Vesk::CardChangeRequest::Kind;

    // Covers a link as the bank itself (5) and a link inside a real bank (6). Banks 7 and 8 do not
    // exist, so an occupied target cannot be what causes the refusal.
    for (const auto& request : { requestOf (Kind::remove, 5), requestOf (Kind::copy, 5, 7), requestOf (Kind::swap, 5, 6),
                                 requestOf (Kind::remove, 6), requestOf (Kind::move, 6, 8) })
    {
        const auto result = Vesk::makeCardChange (card, request);
        EXPECT_EQ (result.status, Vesk::CardChangeResult::Status::refused);
        EXPECT_TRUE (result.message.contains ("symbolic link")) << result.message;
    }

    // An export into a bank folder that links elsewhere would replace the files at the link's target.
    Vesk::Bank bank;
    bank.numberText = "5";
    const auto source = temp.getChildFile ("new.wav");
    writeSample (source, 100, 3);
    bank.channel (1) = { Vesk::loadSample (source).sample, "new" };
    const auto exported = Vesk::exportBank (bank, card);
    EXPECT_EQ (exported.status, Vesk::ExportResult::Status::linkInBank);
    EXPECT_EQ (exported.failedFiles, juce::Array<juce::File> { card.getChildFile ("Bank 5") });

    // The export fills channel 1 alone, yet the link in channel 2 is enough to stop it: the whole
    // bank folder counts, not just the channels being written.
    bank.numberText = "6";
    EXPECT_EQ (Vesk::exportBank (bank, card).status, Vesk::ExportResult::Status::linkInBank);

    EXPECT_TRUE (snapshot (elsewhere) == elsewhereBefore);
    EXPECT_TRUE (snapshot (card) == cardBefore);
    ::unsetenv ("XDG_DATA_HOME");
}
