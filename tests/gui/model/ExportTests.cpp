/*
 * Drives whole bank exports through an editor window and checks both what lands on disk and what
 * the status line says. A test writes WAV files, loads them into slots, sets the labels, exports,
 * and then compares path lists, snapshots or bytes. Expected sound comes from converting a copy of
 * the source directly, so a sample in a bank must match a lone conversion. Loading and exporting
 * go on in the background, so the helpers wait for them; the last two tests start the export
 * themselves to look at it while it runs.
 */
#include "bank/convert/SampleConversion.h"
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"

#include "BankNumberCases.h"
#include "EditorTestHelpers.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <unistd.h>

using TestFixtures::ScopedTempFolder;
using TestFixtures::relativePaths;
using TestFixtures::snapshot;
using namespace Widgets;

namespace
{
    /** Runs the function as an unprivileged user where the tests run as root,
        for whom every folder would be writable. */
    void runUnprivileged (const std::function<void()>& function)
    {
        if (geteuid() != 0)
        {
            // Without root there is nothing to drop, and the calls below would fail.
            function();
            return;
        }

        constexpr uid_t nobody = 65534;
        // The group goes first: once the user is no longer root, changing to a foreign group is
        // refused. The saved ids stay 0, which is what lets the process become root again below.
        // On Linux with glibc these calls act on all threads, so work the function hands to a
        // background thread is unprivileged too.
        ASSERT_EQ (setresgid (nobody, nobody, 0), 0);
        ASSERT_EQ (setresuid (nobody, nobody, 0), 0);
        // A fatal assertion inside the function returns only from the function, so the ids are
        // still restored afterwards.
        function();
        ASSERT_EQ (setresuid (0, 0, 0), 0);
        ASSERT_EQ (setresgid (0, 0, 0), 0);
    }
}

//==============================================================================
class Export : public testing::Test
{
protected:
    // Declared first because the two folders below are built from it, and members are destroyed in
    // reverse order: the editor goes before the temp folder does.
    ScopedTempFolder temp;
    juce::File sources = temp.getChildFile ("sources");
    juce::File exports = temp.getChildFile ("Exports");
    std::unique_ptr<Vesk::TolvaAppWindow> editor = std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none);

    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs without its
        // folders.
        ASSERT_TRUE (sources.createDirectory().wasOk());
        ASSERT_TRUE (exports.createDirectory().wasOk());
    }

    /** A short noise sample; the seed makes each one different. */
    juce::File makeSource (const juce::String& fileName, int seed, double rate = 48000.0, int numChannels = 2)
    {
        const auto file = sources.getChildFile (fileName);
        TestFixtures::writeWav (file, TestFixtures::makeNoise (numChannels, 30000, 0.6f, seed), rate, 24);
        return file;
    }

    // Channels count from 1, like the channel folders on disk, while slotOf counts from 0: channel
    // 3 is slot index 2.
    Vesk::SampleComponent& slot (int channel)
    {
        return slotOf (*editor, channel - 1);
    }

    // Waits until the sample is in the slot, so a test may export right after. A failed assertion
    // marks the test as failed but leaves only this helper; the test body goes on.
    void load (int channel, const juce::File& file)
    {
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot (channel), file));
        ASSERT_NE (slot (channel).getPreview().getPreviewSource(), nullptr) << file.getFullPathName();
    }

    void setBankNumber (const juce::String& number)
    {
        // The notification makes the label tell its listeners, as an edit by the user would;
        // without it they would not hear of the new text.
        bankNumberLabelOf (*editor).setText (number, juce::sendNotification);
    }

    /** Starts the application anew: every slot empty, the fields at their defaults. */
    void restart()
    {
        // Reset first, so that the old window is gone before the new one is built. Assigning alone
        // would have both alive for a moment.
        editor.reset();
        editor = std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none);
    }

    // Reads the model, whereas statusColour() reads the label in the window; tests that check both
    // cover the two ends of the status line.
    juce::String status() const
    {
        return editor->getModel().status().text;
    }

    juce::Colour statusColour() const
    {
        return statusLabelOf (*editor).findColour (juce::Label::textColourId);
    }

    /** What the module sample of this file is, converted on its own outside any bank. */
    juce::File expectedConversionOf (const juce::File& source)
    {
        // A name not yet taken keeps two calls for equally named files apart. For kick.wav the
        // source is copied to kick.source.wav and its conversion written beside it as kick.wav.
        // The source must still exist at the time of the call, so tests that delete or overwrite
        // it call this first.
        const auto copy = temp.getChildFile ("expected").getNonexistentChildFile (source.getFileNameWithoutExtension(), ".wav");
        copy.getParentDirectory().createDirectory();
        source.copyFileTo (copy.withFileExtension ("source.wav"));

        const auto loaded = Vesk::loadSample (copy.withFileExtension ("source.wav"));
        // The && keeps the sample from being dereferenced when loading failed. EXPECT is used
        // because ASSERT needs a function that returns void.
        EXPECT_TRUE (loaded.wasOk() && Vesk::writeSampleFile (*loaded.sample, copy));
        return copy;
    }

    void expectSameBytes (const juce::File& actual, const juce::File& expected)
    {
        juce::MemoryBlock a, b;
        // Both reads are asserted before comparing; otherwise two missing files would pass as
        // equal, both blocks being empty.
        ASSERT_TRUE (actual.loadFileAsData (a)) << actual.getFullPathName();
        ASSERT_TRUE (expected.loadFileAsData (b)) << expected.getFullPathName();
        EXPECT_TRUE (a == b) << actual.getFullPathName();
    }
};

//==============================================================================
TEST_F (Export, WritesOneChannelFolderPerLoadedSlotAndTheInfoFile)
{
    const auto kick = makeSource ("kick.wav", 1);
    const auto snare = makeSource ("snare.wav", 2, 96000.0);
    load (1, kick);
    load (3, snare);
    setBankNumber ("7");

    // True does not mean that the export succeeded: tests of failing exports expect true here as
    // well. The outcome is read from the status.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    // Success leaves an empty text in the warning tone, so the colour is the warning colour even
    // though nothing is wrong.
    EXPECT_EQ (statusColour(), TolvaColours::warning);
    // The list is complete, so it also proves that the empty slots, such as 2, get no folder.
    EXPECT_EQ (relativePaths (exports).joinIntoString ("|"),
               "Bank 7|Bank 7/1|Bank 7/1/kick.wav|Bank 7/3|Bank 7/3/snare.wav|Bank 7/info.txt");
    expectSameBytes (exports.getChildFile ("Bank 7/1/kick.wav"), expectedConversionOf (kick));
    expectSameBytes (exports.getChildFile ("Bank 7/3/snare.wav"), expectedConversionOf (snare));
    // No test step sets the bank name here, so this is the label's default, written without a line
    // end.
    EXPECT_EQ (exports.getChildFile ("Bank 7/info.txt").loadFileAsString(), "BankName");
}

TEST_F (Export, TheBankNumberFollowsTheOneRuleOfTheProgram)
{
    load (2, makeSource ("hat.wav", 3));

    for (const auto& row : BankNumberCases::cases)
    {
        SCOPED_TRACE (juce::String ("number text \"") + row.text + "\"");
        // The name is picked but the folder is not created, so a refused number can be recognised
        // by the card still not existing. Accepted rows each get a card of their own.
        const auto card = temp.getChildFile ("cards").getNonexistentChildFile ("card", {});
        setBankNumber (row.text);
        EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, card));

        if (row.folder == nullptr)
        {
            EXPECT_EQ (status(), BankNumberCases::badNumberStatus);
            EXPECT_EQ (statusColour(), TolvaColours::warning);
            EXPECT_FALSE (card.exists()) << "nothing is written";
        }
        else
        {
            // After a refused row this also shows that a successful export clears the earlier
            // message.
            EXPECT_EQ (status(), "");
            // For a folder "Bank 7" the list reads "Bank 7|Bank 7/2|Bank 7/2/hat.wav|Bank
            // 7/info.txt".
            EXPECT_EQ (relativePaths (card).joinIntoString ("|"),
                       juce::String (row.folder) + "|" + row.folder + "/2|" + row.folder + "/2/hat.wav|" + row.folder + "/info.txt");
        }
    }
}

TEST_F (Export, ABadLocationTouchesNothing)
{
    load (1, makeSource ("kick.wav", 1));
    const auto before = snapshot (temp.folder);

    // A default juce::File has an empty path, standing for no location at all.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, juce::File()));
    EXPECT_EQ (status(), "Export fail. Bad file path");
    EXPECT_EQ (statusColour(), TolvaColours::warning);

    const auto readOnly = temp.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory().wasOk());
    ASSERT_TRUE (readOnly.setReadOnly (true));
    // Taken again because the read-only folder itself is new. This snapshot is compared while that
    // folder exists, the first one after it is deleted.
    const auto beforeReadOnly = snapshot (temp.folder);

    // The second location does not exist, but its parent cannot be written to. That counts as a
    // bad path, unlike a location below a plain file, which is reported as "Could not write".
    for (const auto& location : { readOnly, readOnly.getChildFile ("new folder") })
    {
        // Clears the message of the previous export; otherwise the check below could pass on the
        // old text.
        editor->getModel().showStatus ({});
        runUnprivileged ([&] { EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, location)); });
        EXPECT_EQ (status(), "Export fail. Bad file path") << location.getFullPathName();
    }

    EXPECT_EQ (snapshot (temp.folder), beforeReadOnly);
    readOnly.setReadOnly (false);
    readOnly.deleteFile();
    EXPECT_EQ (snapshot (temp.folder), before);
}

TEST_F (Export, AnIllegalSampleNameInAnySlotTouchesNothing)
{
    load (1, makeSource ("kick.wav", 1));
    load (4, makeSource ("snare.wav", 2));
    setBankNumber ("3");
    // A good export comes first, so that there is a Bank 3 on disk which a refused export could
    // damage.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    ASSERT_EQ (status(), "");

    // Only slots 1 and 4 are loaded. The names of empty slots are checked as well, although no
    // file would be written for them.
    const std::pair<int, const char*> cases[] = {
        { 1, "Ki:ck" },   // a loaded slot
        { 2, "a/b" },     // an empty slot
        { 8, "x,y" },
        { 6, "q?" },
        { 4, "back\\" },
    };

    const auto before = snapshot (temp.folder);

    for (const auto& [channel, name] : cases)
    {
        SCOPED_TRACE (name);
        const auto goodName = sampleNameLabelOf (slot (channel)).getText();
        sampleNameLabelOf (slot (channel)).setText (name, juce::sendNotification);

        EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

        EXPECT_EQ (status(), "Export fail. Bad sample name");
        EXPECT_EQ (snapshot (temp.folder), before);
        // Put back so that the next case has exactly one bad name, its own.
        sampleNameLabelOf (slot (channel)).setText (goodName, juce::sendNotification);
    }
}

TEST_F (Export, NamesOfDotsStayInsideTheirChannelFolders)
{
    load (1, makeSource ("a.wav", 1));
    load (2, makeSource ("b.wav", 2));
    load (3, makeSource ("c.wav", 3));
    // The extension is appended to the name as it stands, so "." becomes "..wav", ".." becomes
    // "...wav" and the empty name ".wav". These are ordinary file names, not steps to another
    // folder.
    sampleNameLabelOf (slot (1)).setText (".", juce::sendNotification);
    sampleNameLabelOf (slot (2)).setText ("..", juce::sendNotification);
    sampleNameLabelOf (slot (3)).setText ("", juce::sendNotification);

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    EXPECT_EQ (relativePaths (exports).joinIntoString ("|"),
               "Bank 1|Bank 1/1|Bank 1/1/..wav|Bank 1/2|Bank 1/2/...wav|Bank 1/3|Bank 1/3/.wav|Bank 1/info.txt");
}

TEST_F (Export, FoldersOfSlotsNowEmptyAreKept)
{
    load (1, makeSource ("kick.wav", 1));
    load (2, makeSource ("hat.wav", 2));
    load (3, makeSource ("snare.wav", 3));
    setBankNumber ("7");
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    ASSERT_EQ (status(), "");
    const auto first = snapshot (exports);

    restart();
    load (1, makeSource ("clap.wav", 4));
    setBankNumber ("7");
    bankNameLabelOf (*editor).setText ("Second", juce::sendNotification);
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    // Slot 1 is loaded, so its folder holds only the new clap.wav and the old kick.wav is gone.
    // Folders 2 and 3 belong to slots now empty and keep what they had.
    EXPECT_EQ (relativePaths (exports).joinIntoString ("|"),
               "Bank 7|Bank 7/1|Bank 7/1/clap.wav|Bank 7/2|Bank 7/2/hat.wav|Bank 7/3|Bank 7/3/snare.wav|Bank 7/info.txt");
    EXPECT_EQ (snapshot (exports)["Bank 7/2/hat.wav"], first.at ("Bank 7/2/hat.wav"));
    EXPECT_EQ (snapshot (exports)["Bank 7/3/snare.wav"], first.at ("Bank 7/3/snare.wav"));
    EXPECT_EQ (exports.getChildFile ("Bank 7/info.txt").loadFileAsString(), "Second");
}

TEST_F (Export, ALocationThatDoesNotExistYetIsCreated)
{
    load (5, makeSource ("tom.wav", 5));
    // Two levels are missing, so the parent folder has to be created too.
    const auto location = exports.getChildFile ("card/banks");

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, location));

    EXPECT_EQ (status(), "");
    EXPECT_TRUE (location.getChildFile ("Bank 1/5/tom.wav").existsAsFile());
}

TEST_F (Export, WithNoSampleLoadedOnlyAnExistingBankFolderGetsItsInfoFile)
{
    // With nothing to write, no bank folder is created, and this still counts as success.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    EXPECT_EQ (status(), "");
    EXPECT_TRUE (relativePaths (exports).isEmpty());

    ASSERT_TRUE (exports.getChildFile ("Bank 1").createDirectory().wasOk());
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    EXPECT_EQ (status(), "");
    EXPECT_EQ (exports.getChildFile ("Bank 1/info.txt").loadFileAsString(), "BankName");
}

//==============================================================================
// A failure anywhere shows at the end; the rest of the bank is still written.

TEST_F (Export, APlainFileWhereAChannelFolderBelongsLeavesTheCardAsItWas)
{
    load (1, makeSource ("kick.wav", 1));
    load (2, makeSource ("hat.wav", 2));
    load (3, makeSource ("snare.wav", 3));
    ASSERT_TRUE (exports.getChildFile ("Bank 1").createDirectory().wasOk());
    // Slots 1 and 3 could be written, yet the snapshot must not change: the failure of one slot
    // holds back the others.
    ASSERT_TRUE (exports.getChildFile ("Bank 1/2").replaceWithText ("not a folder"));
    const auto before = snapshot (exports);

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "Export fail. Could not write");
    EXPECT_EQ (statusColour(), TolvaColours::warning);
    EXPECT_EQ (snapshot (exports), before) << "a bank is written whole or not at all";
}

TEST_F (Export, ALocationThatCannotBeCreatedIsAFailure)
{
    load (1, makeSource ("kick.wav", 1));
    ASSERT_TRUE (exports.getChildFile ("plain").replaceWithText ("a file"));

    // No folder can be made below "plain", because it is a file. It must also survive the attempt,
    // as the path list shows.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports.getChildFile ("plain/banks")));

    EXPECT_EQ (status(), "Export fail. Could not write");
    EXPECT_EQ (relativePaths (exports).joinIntoString ("|"), "plain");
}

TEST_F (Export, AnInfoFileThatCannotBeWrittenIsAFailure)
{
    load (1, makeSource ("kick.wav", 1));
    // A folder sits where the info file belongs, and as it is not empty a file cannot simply take
    // its place.
    ASSERT_TRUE (exports.getChildFile ("Bank 1/info.txt/blocker").createDirectory().wasOk());

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "Export fail. Could not write");
    EXPECT_FALSE (exports.getChildFile ("Bank 1/1").exists()) << "a bank is written whole or not at all";
}

TEST_F (Export, ASampleWhoseFileWentAwayAfterLoadingIsStillWritten)
{
    const auto kick = makeSource ("kick.wav", 1);
    load (1, kick);
    // Converted before the source is deleted. The export must then manage with what the slot has
    // held since loading.
    const auto expected = expectedConversionOf (kick);

    ASSERT_TRUE (kick.deleteFile());
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    expectSameBytes (exports.getChildFile ("Bank 1/1/kick.wav"), expected);
}

//==============================================================================
TEST_F (Export, ReExportingSamplesLoadedFromTheBankItselfLosesNothing)
{
    load (1, makeSource ("Kick.wav", 1));
    load (2, makeSource ("Hat.wav", 2, 96000.0));
    load (3, makeSource ("Snare.wav", 3, 22050.0, 1));
    setBankNumber ("7");
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    ASSERT_EQ (status(), "");

    const auto bank = exports.getChildFile ("Bank 7");
    // The expected sound is a conversion of the files just exported, not of the first sources,
    // since those are what the slots load next. It must be taken now, as the second export
    // replaces these files.
    const auto expectedKick = expectedConversionOf (bank.getChildFile ("1/Kick.wav"));
    const auto expectedHat = expectedConversionOf (bank.getChildFile ("2/Hat.wav"));
    const auto expectedSnare = expectedConversionOf (bank.getChildFile ("3/Snare.wav"));

    // Slot 1 reads from its own channel folder; slots 2 and 3 from each other's.
    restart();
    load (1, bank.getChildFile ("1/Kick.wav"));
    // The swap is the hard case: writing slot 2 replaces the folder that slot 3 was loaded from,
    // and the other way round. Going slot by slot and reading from disk, the export would find one
    // of them already gone.
    load (2, bank.getChildFile ("3/Snare.wav"));
    load (3, bank.getChildFile ("2/Hat.wav"));
    setBankNumber ("7");
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    EXPECT_EQ (relativePaths (exports).joinIntoString ("|"),
               "Bank 7|Bank 7/1|Bank 7/1/Kick.wav|Bank 7/2|Bank 7/2/Snare.wav|Bank 7/3|Bank 7/3/Hat.wav|Bank 7/info.txt");
    expectSameBytes (bank.getChildFile ("1/Kick.wav"), expectedKick);
    expectSameBytes (bank.getChildFile ("2/Snare.wav"), expectedSnare);
    expectSameBytes (bank.getChildFile ("3/Hat.wav"), expectedHat);
}

TEST_F (Export, ExportingAgainOverTheLoadedFileWritesTheSameSound)
{
    // A quiet mono 44100 Hz sample, the kind whose export has the same rate and
    // length as its source and differs only by the gain: read again from the
    // disk, the second export would apply the gain twice.
    const auto kick = exports.getChildFile ("Bank 1/1/Kick.wav");
    kick.getParentDirectory().createDirectory();
    TestFixtures::writeWav (kick, TestFixtures::makeSine (1, 4410, 44100.0, 441.0, 0.335f), 44100.0);
    // This is the very path that the default bank number 1, slot 1 and the name Kick export to, so
    // the export overwrites its own source.
    load (1, kick);
    // The premise of the test: 0.335 times 2 peaks at 0.67, while a gain applied twice would give
    // 1.34. With a gain of 1 the test could not tell the difference.
    ASSERT_NEAR (slot (1).getPreview().getTransport().getGain(), 2.0f, 1.0e-3f);

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));
    ASSERT_EQ (status(), "");
    const auto firstExport = snapshot (exports);

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, exports));

    EXPECT_EQ (status(), "");
    EXPECT_EQ (snapshot (exports), firstExport);
}

TEST_F (Export, WritesTheSameWhetherOrNotPreviewsPlay)
{
    load (1, makeSource ("kick.wav", 1));
    load (2, makeSource ("hat.wav", 2, 96000.0));
    const auto quiet = exports.getChildFile ("quiet");
    const auto playing = exports.getChildFile ("playing");

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, quiet));
    ASSERT_EQ (status(), "");

    {
        // The audio device's thread, pulling each preview as the device would.
        SlotTestHelpers::TransportPuller kickDevice (slot (1).getPreview().getTransport(), 0);
        SlotTestHelpers::TransportPuller hatDevice (slot (2).getPreview().getTransport(), 0);

        for (int channel : { 1, 2 })
        {
            // Looping keeps these short samples from running out before the export is done.
            slot (channel).getPreview().getPreviewSource()->setLooping (true);
            slot (channel).getPreview().getTransport().start();
        }

        // Waits until both previews are really being pulled, so the export starts in the midst of
        // playback.
        ASSERT_TRUE (kickDevice.waitForBlocks (10) && hatDevice.waitForBlocks (10));
        const auto pulledBeforeExport = kickDevice.blocksPulled() + hatDevice.blocksPulled();
        EXPECT_TRUE (EditorTestHelpers::exportAndWait (*editor, playing));
        const auto pulledAfterExport = kickDevice.blocksPulled() + hatDevice.blocksPulled();

        for (int channel : { 1, 2 })
            slot (channel).getPreview().getTransport().stop();

        // Proves that pulling went on during the export; without this, equal snapshots would say
        // nothing about playing previews.
        EXPECT_GT (pulledAfterExport, pulledBeforeExport);
    }

    EXPECT_EQ (status(), "");
    EXPECT_EQ (snapshot (playing), snapshot (quiet));
}

//==============================================================================
TEST_F (Export, RunsInTheBackgroundCountingTheSamplesAndTakingNoInput)
{
    for (int channel : { 1, 4, 6 })
    {
        const auto file = sources.getChildFile ("long" + juce::String (channel) + ".wav");
        TestFixtures::writeWav (file, TestFixtures::makeNoise (2, 96000 * 10, 0.5f, channel), 96000.0, 24);
        load (channel, file);
    }

    // Records each status change as text plus tone, in order. It registers itself for its own
    // lifetime only, and as a local of the test it is gone before the fixture's editor and model
    // are.
    struct StatusLog : Vesk::EditorModel::Listener
    {
        explicit StatusLog (Vesk::EditorModel& m) : model (m)   { model.addListener (this); }
        ~StatusLog() override                                    { model.removeListener (this); }

        void statusChanged() override
        {
            const auto& status = model.status();
            shown.add (status.text + (status.tone == Vesk::StatusLine::Tone::neutral ? " (light)" : " (warning)"));
        }

        Vesk::EditorModel& model;
        juce::StringArray shown;
    };

    StatusLog log (editor->getModel());
    auto& shown = log.shown;
    const auto slotCentre = slot (4).getBounds().getCentre();
    // getComponentAt finds nothing in an invisible component, so without this the checks for
    // blocked clicks would pass for the wrong reason.
    editor->setVisible (true);
    ASSERT_EQ (editor->getComponentAt (slotCentre), &slot (4));

    // Returns while the export is still under way. The checks that follow come before this test
    // runs the message loop, so they see the window in its blocked state.
    editor->getExport().start (exports);

    ASSERT_TRUE (editor->getExport().isRunning());
    EXPECT_EQ (editor->getComponentAt (slotCentre), nullptr) << "clicks reach no control";
    // True means that the window consumed the key. The same key must return false once the export
    // is over.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0))) << "keys are swallowed";
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // Slot 6 was loaded last, so an undone load would show here.
    EXPECT_EQ (slot (6).getPreview().getSample()->file.getFileName(), "long6.wav") << "undo does nothing meanwhile";
    // A start during a running export is dropped, not queued; the folder "second" must not appear.
    editor->getExport().start (temp.getChildFile ("second"));

    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return ! editor->getExport().isRunning(); }, 60000));

    // The last entry is the empty success text followed by " (warning)", which explains the two
    // spaces after the bar. Counting covers the three loaded slots, not their channel numbers 1, 4
    // and 6.
    EXPECT_EQ (shown.joinIntoString (" | "), "Exporting 1 of 3... (light) | Exporting 2 of 3... (light) | "
                                              "Exporting 3 of 3... (light) |  (warning)");
    EXPECT_EQ (editor->getComponentAt (slotCentre), &slot (4));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (temp.getChildFile ("second").exists()) << "no second export while one runs";
    // The bank folder, its info file, three channel folders and three samples make 8.
    EXPECT_EQ (relativePaths (exports).size(), 8);
}

TEST_F (Export, ClosingTheWindowDuringAnExportLetsItFinish)
{
    for (int channel = 1; channel <= 8; ++channel)
        load (channel, makeSource ("s" + juce::String (channel) + ".wav", channel, 96000.0));

    editor->getExport().start (exports);
    ASSERT_TRUE (editor->getExport().isRunning());
    // Nothing waits after this line, so the window's destructor must not return before the export
    // has finished.
    editor.reset();

    // One bank folder, one info file, eight channel folders and eight samples make 18; fewer would
    // mean an export cut short.
    EXPECT_EQ (relativePaths (exports).size(), 18) << relativePaths (exports).joinIntoString ("|");
    // Looks for files starting with ".export" directly in the bank folder: a finished export
    // leaves none behind.
    EXPECT_TRUE (exports.getChildFile ("Bank 1").findChildFiles (juce::File::findFiles, false, ".export*").isEmpty());
}
