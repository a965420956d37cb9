/*
 * Runs whole editor windows on a temporary folder and checks how a bank survives saving, opening,
 * quitting and ending without a quit. Windows built one after another on the same work folder
 * stand for successive runs of the program; what a later one finds depends on whether the earlier
 * one autosaved, called quit() or is still alive. arrangeBank gives a window a known bank, and
 * expectArrangedBank looks for that bank in the window that reads it back. Loading goes on after
 * the call that starts it, so the tests run waitUntilIdle before they check the result.
 */
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "gui/model/StatusText.h"

#include "EditorTestHelpers.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using EditorTestHelpers::waitUntilIdle;
using namespace Widgets;

namespace
{
    const juce::String programName { "Vesk Tolva Bank Maker" };

    /** The title of a window with a session open. */
    juce::String titleOf (const juce::String& sessionName)
    {
        // The dash is given by its code, U+2013, which keeps the source in plain ASCII: "Drum kit"
        // becomes "Drum kit", the dash, then the program name, with a space on either side.
        return sessionName + " " + juce::String::charToString ((juce::juce_wchar) 0x2013) + " " + programName;
    }

    /** An editor as the program runs it, its work kept in a folder of its own. */
    struct Window
    {
        // The folder is the caller's and outlives the window, so a later Window given the same one
        // meets whatever this one wrote there.
        explicit Window (const juce::File& workFolder)
            : editor (Vesk::TolvaAppWindow::AudioOutput::none, Vesk::ConversionSettings::programSettings(), workFolder)
        {
        }

        Vesk::TolvaAppWindow editor;

        Vesk::EditorModel& model()              { return editor.getModel(); }
        Vesk::SessionDocument& sessions()       { return editor.getSessions(); }
        juce::String title()                    { return sessions().windowTitle(); }
    };

    // GoogleTest builds a new fixture object for each test, so each has its own temporary folder
    // and starts without another test's sessions or autosaves.
    class SessionWindow : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        // Initialised from temp, so it has to stay declared after it.
        juce::File work = temp.getChildFile ("state");

        // The seed goes into the length as well as the noise: seeds 1, 2 and 3 ask for 3001, 3002
        // and 3003 frames, so the files differ from each other in both.
        juce::File writeSample (const juce::String& relativePath, int seed)
        {
            const auto file = temp.getChildFile (relativePath);
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
            // has to return a file.
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 3000 + seed, 0.5f, seed), 48000.0);
            return file;
        }

        /** Three samples in slots 1 to 3, the second renamed, bank 7 "Drums". */
        void arrangeBank (Window& window)
        {
            window.editor.placeFiles (0, { writeSample ("kit/kick.wav", 1), writeSample ("kit/snare 2.wav", 2),
                                           writeSample ("kit/hat.wav", 3) });
            // A failing ASSERT leaves only this helper, and the calling test runs on with a bank
            // half arranged; the first failure reported is then the one that counts.
            ASSERT_TRUE (waitUntilIdle (window.editor));
            // Indices count from 0, so this is the second sample. The rename comes after the wait
            // because loading names a slot from its file, as "kick.wav" gives "kick".
            window.model().renameSlot (1, "Snr");
            window.model().setBankNumber ("7");
            window.model().setBankName ("Drums");
        }

        static void expectArrangedBank (Window& window)
        {
            const auto& bank = window.model().bank();
            EXPECT_EQ (bank.numberText, "7");
            EXPECT_EQ (bank.name, "Drums");

            // The two lists disagree beyond the extension only at index 1, where "snare 2.wav" is
            // called "Snr"; a name rebuilt from the file would fail there.
            const juce::StringArray files { "kick.wav", "snare 2.wav", "hat.wav" };
            const juce::StringArray names { "kick", "Snr", "hat" };

            for (int i = 0; i < 3; ++i)
            {
                SCOPED_TRACE (i);
                // Has to stop the check on an empty slot, since the next line reads through the
                // pointer.
                ASSERT_NE (bank.slots[(size_t) i].sample, nullptr);
                EXPECT_EQ (bank.slots[(size_t) i].sample->file.getFileName(), files[i]);
                EXPECT_EQ (bank.slots[(size_t) i].name, names[i]);
                // Reads the name from the widget too, so a model restored without its window
                // following does not pass.
                EXPECT_EQ (sampleNameLabelOf (slotOf (window.editor, i)).getText(), names[i]);
            }

            // The name alone does not tell who chose it; this checks that the slot still counts as
            // named by the user after a reload.
            EXPECT_EQ (window.model().nameSource (1), Vesk::NameSource::user);

            for (int i = 3; i < 8; ++i)
                EXPECT_EQ (bank.slots[(size_t) i].sample, nullptr);
        }

        static bool emptiedLikeAtStartUp (Window& window)
        {
            // Compares the whole state with a default one, so a leftover bank name or number fails
            // as well as a leftover sample.
            return window.model().state() == Vesk::EditorState {};
        }

        /** Runs the message loop until the window's autosave is written. */
        static void autosaveNow (Window& window)
        {
            // Fires the timer's callback by hand instead of waiting out the delay. The callback
            // has to come first, as it starts the write that the next call waits for.
            window.sessions().timerCallback();
            window.sessions().waitForAutosave();
        }
    };
}

//==============================================================================
TEST_F (SessionWindow, ASavedSessionOpensAgainAsItWasInOneStepWithItsNameInTheTitle)
{
    const auto sessionFile = temp.getChildFile ("sessions/Drum kit.tolva");
    ASSERT_TRUE (sessionFile.getParentDirectory().createDirectory().wasOk());

    {
        Window window (work);
        EXPECT_EQ (window.title(), programName);
        arrangeBank (window);

        ASSERT_TRUE (window.sessions().saveTo (sessionFile));
        EXPECT_EQ (window.title(), titleOf ("Drum kit"));

        // A change puts the star behind the session's name, and undoing it takes the star away
        // again: being unsaved depends on the state differing from the saved one, not on an edit
        // having happened.
        window.model().setBankName ("Other");
        EXPECT_EQ (window.title(), titleOf ("Drum kit*"));
        window.model().undo();
        EXPECT_EQ (window.title(), titleOf ("Drum kit"));
    }

    Window reopened (work);
    reopened.sessions().open (sessionFile);
    ASSERT_TRUE (waitUntilIdle (reopened.editor));

    expectArrangedBank (reopened);
    EXPECT_EQ (reopened.title(), titleOf ("Drum kit"));
    EXPECT_EQ (reopened.sessions().getRecentSessions().getFirst(), sessionFile);

    // A single undo must go back to the empty editor, so samples, names and bank number have to
    // arrive as one step.
    reopened.model().undo();
    EXPECT_TRUE (emptiedLikeAtStartUp (reopened));
}

TEST_F (SessionWindow, ASessionFileDroppedOnAnySlotOpensIt)
{
    const auto sessionFile = temp.getChildFile ("kit.tolva");

    {
        Window window (work);
        arrangeBank (window);
        ASSERT_TRUE (window.sessions().saveTo (sessionFile));
    }

    Window window (work);
    // Dropped on index 5, yet the bank is expected in slots 0 to 2 with 5 empty: the session
    // replaces the bank and is not loaded into the slot it landed on.
    window.editor.placeFiles (5, { sessionFile });
    ASSERT_TRUE (waitUntilIdle (window.editor));
    expectArrangedBank (window);
}

TEST_F (SessionWindow, ARefusedFileLeavesTheEditorAsItWasAndSaysWhy)
{
    struct Case
    {
        const char* fileName;
        juce::String text;
        juce::String reasonStart;
    };

    // One file is cut off in mid-object, one is valid JSON of another format, one has the right
    // format but version 2. Where reasonStart is empty, only the text up to the file name and
    // colon is checked.
    const std::vector<Case> cases {
        { "damaged.tolva", "{ \"format\": \"tolva-session\", ", "damaged JSON" },
        { "other.tolva", "{ \"format\": \"something-else\", \"version\": 1 }", "" },
        { "newer.tolva", "{ \"format\": \"tolva-session\", \"version\": 2 }", "" },
    };

    Window window (work);
    arrangeBank (window);
    // A copy, thanks to plain auto, so it keeps the old state whatever the opens below do to the
    // model.
    const auto before = window.model().state();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = temp.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithText (c.text));

        window.sessions().open (file);
        ASSERT_TRUE (waitUntilIdle (window.editor));

        EXPECT_TRUE (window.model().state() == before);
        EXPECT_EQ (window.model().status().tone, Vesk::StatusLine::Tone::warning);
        EXPECT_TRUE (window.model().status().text.startsWith ("Open fail. " + juce::String (c.fileName) + ": " + c.reasonStart));
        EXPECT_EQ (window.title(), programName);
    }
}

TEST_F (SessionWindow, AMissingSourceIsShownKeptOnSavingAndStopsTheExport)
{
    const auto sessionFile = temp.getChildFile ("kit.tolva");

    {
        Window window (work);
        arrangeBank (window);
        ASSERT_TRUE (window.sessions().saveTo (sessionFile));
    }

    // Taken before the source is deleted, to compare with what a later save writes for the same
    // slot.
    const auto entryAsSaved = juce::JSON::parse (sessionFile.loadFileAsString())["slots"][1];
    ASSERT_TRUE (temp.getChildFile ("kit/snare 2.wav").deleteFile());

    Window window (work);
    window.sessions().open (sessionFile);
    ASSERT_TRUE (waitUntilIdle (window.editor));

    auto& slot = slotOf (window.editor, 1);
    EXPECT_EQ (slot.getPreview().getSample(), nullptr);
    EXPECT_EQ (slot.getRefusal(), "Missing: snare 2.wav");
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "Snr");
    EXPECT_TRUE (slotOf (window.editor, 0).getRefusal().isEmpty());

    const auto card = temp.getChildFile ("card");
    // True even though this export fails, so the result has to be read from the status text and
    // the absent folder. The message counts from 1: index 1 is "sample 2".
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (window.editor, card));
    EXPECT_EQ (window.model().status().text, "Export fail. Missing sample 2");
    EXPECT_FALSE (card.exists());

    ASSERT_TRUE (window.sessions().saveTo (sessionFile));
    // Compared as text, because two separately parsed JSON objects are never equal as juce::var,
    // which compares objects by identity.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (sessionFile.loadFileAsString())["slots"][1]),
               juce::JSON::toString (entryAsSaved));

    // A file refused for the slot is newer news than the missing source, until the slot's next change.
    const auto notes = temp.getChildFile ("notes.wav");
    ASSERT_TRUE (notes.replaceWithText ("no sound here"));
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, notes));
    EXPECT_EQ (slot.getRefusal(), "Load fail. notes.wav: not an audio file");
    EXPECT_EQ (window.model().slotLoad (1).refusal, slot.getRefusal()) << "the model holds what the slot shows";
    window.model().renameSlot (1, "Snr2");
    EXPECT_EQ (slot.getRefusal(), "Missing: snare 2.wav");

    // The slot emptied is no longer missing anything.
    window.editor.getLoads().clearSlot (1);
    EXPECT_TRUE (slot.getRefusal().isEmpty());
}

TEST_F (SessionWindow, SourcesFoundElsewhereAreUsedAndTheSessionCountsAsChanged)
{
    const auto sessionFile = temp.getChildFile ("kit.tolva");

    {
        Window window (work);
        arrangeBank (window);
        ASSERT_TRUE (window.sessions().saveTo (sessionFile));
    }

    // The content stays and only the name changes, so looking up the saved path alone would not
    // find it.
    ASSERT_TRUE (temp.getChildFile ("kit/kick.wav").moveFileTo (temp.getChildFile ("kit/kick renamed.wav")));

    Window window (work);
    window.sessions().open (sessionFile);
    ASSERT_TRUE (waitUntilIdle (window.editor));

    ASSERT_NE (window.model().slot (0).sample, nullptr);
    EXPECT_EQ (window.model().slot (0).sample->file.getFileName(), "kick renamed.wav");
    // Nothing was edited by hand; the source's new place is itself a difference from the session
    // file.
    EXPECT_TRUE (window.sessions().hasUnsavedChanges());
    EXPECT_EQ (window.title(), titleOf ("kit*"));
}

//==============================================================================
TEST_F (SessionWindow, WorkLeftByARunThatNeverQuitComesBackAsOneStep)
{
    {
        Window crashed (work);
        arrangeBank (crashed);
        autosaveNow (crashed);
        // Gone without quitting, as after a kill: its files stay.
    }

    Window window (work);
    // Returns whether there was anything to restore; the samples are still loading at that point,
    // hence the wait.
    ASSERT_TRUE (window.sessions().restoreLeftBehind());
    ASSERT_TRUE (waitUntilIdle (window.editor));

    expectArrangedBank (window);
    EXPECT_EQ (window.model().status().text, "Restored the bank from the last run");
    EXPECT_EQ (window.model().status().tone, Vesk::StatusLine::Tone::neutral);
    EXPECT_EQ (statusLabelOf (window.editor).findColour (juce::Label::textColourId), TolvaColours::light_text);

    window.model().undo();
    EXPECT_TRUE (emptiedLikeAtStartUp (window));

    // Restored once: the next start finds nothing left behind.
    Window next (work);
    EXPECT_FALSE (next.sessions().restoreLeftBehind());
}

TEST_F (SessionWindow, AWindowStillRunningLeavesNothingBehind)
{
    // Stays in scope to the end, so its autosave exists while its owner is alive. That is the one
    // difference from the test above, where the owner is gone.
    Window running (work);
    arrangeBank (running);
    autosaveNow (running);

    Window second (work);
    EXPECT_FALSE (second.sessions().restoreLeftBehind());
}

TEST_F (SessionWindow, AfterANormalQuitTheNextStartIsEmptyAndTheLastBankIsKept)
{
    {
        Window quitting (work);
        arrangeBank (quitting);
        // Called before the window is destroyed; without it this run would look like the one that
        // never quit.
        quitting.sessions().quit();
    }

    {
        // A run that changes nothing has no bank of its own to keep.
        Window idle (work);
        ASSERT_TRUE (TestFixtures::deliverPostedMessages());
        idle.sessions().quit();
    }

    Window window (work);
    EXPECT_FALSE (window.sessions().restoreLeftBehind());
    EXPECT_TRUE (emptiedLikeAtStartUp (window));

    // The idle run quit in between, so this also shows that it did not replace the bank kept by
    // the run before it.
    ASSERT_TRUE (window.sessions().getLastBeforeQuitting().has_value());
    window.sessions().openLastBeforeQuitting();
    ASSERT_TRUE (waitUntilIdle (window.editor));
    expectArrangedBank (window);
}

TEST_F (SessionWindow, TheAutosaveOfAnOpenSessionKeepsItsUnsavedChangesAndItsName)
{
    const auto sessionFile = temp.getChildFile ("kit.tolva");

    {
        Window crashed (work);
        arrangeBank (crashed);
        ASSERT_TRUE (crashed.sessions().saveTo (sessionFile));
        // Changed after the save, so "Unsaved" can come only from the autosave, while the file and
        // title show that the link to the session was kept too.
        crashed.model().setBankName ("Unsaved");
        autosaveNow (crashed);
    }

    Window window (work);
    ASSERT_TRUE (window.sessions().restoreLeftBehind());
    ASSERT_TRUE (waitUntilIdle (window.editor));

    EXPECT_EQ (window.model().bank().name, "Unsaved");
    EXPECT_EQ (window.sessions().getFile(), sessionFile);
    EXPECT_EQ (window.title(), titleOf ("kit*"));
}

TEST_F (SessionWindow, TheAutosaveIsWrittenSoonAfterEachChange)
{
    Window window (work);
    arrangeBank (window);

    // Does not call timerCallback, so the timer itself has to fire. The bank name is the last
    // thing arrangeBank sets, so finding "Drums" in the single autosave means the latest change
    // was written.
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&]
    {
        window.sessions().waitForAutosave();
        const auto autosaves = work.findChildFiles (juce::File::findFiles, false, "*.tolva");
        return autosaves.size() == 1 && autosaves.getFirst().loadFileAsString().contains ("\"Drums\"");
    }, 1000 + Vesk::SessionDocument::autosaveDelayMs));
}

//==============================================================================
TEST_F (SessionWindow, TheWindowsExportOfASessionIsTolvasByteForByte)
{
    const auto sessionFile = temp.getChildFile ("kit.tolva");

    Window window (work);
    arrangeBank (window);
    // Edits a copy and hands it back whole. This has to happen before saveTo, since the command
    // line program knows the edits only from the session file.
    auto edited = window.model().state();
    auto& edits = edited.bank.slots[0].edits;
    edits.startFrame = 100;
    edits.fadeOutMs = 5.0;
    edits.gainDb = -3.0;
    edits.reverse = true;
    window.model().setState (edited);
    ASSERT_TRUE (window.sessions().saveTo (sessionFile));

    const auto fromWindow = temp.getChildFile ("window card");
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (window.editor, fromWindow));
    ASSERT_TRUE (window.model().status().text.isEmpty()) << window.model().status().text;

    const auto fromTolva = temp.getChildFile ("tolva card");
    juce::ChildProcess tolva;
    ASSERT_TRUE (tolva.start (juce::StringArray { TOLVA_CLI_PROGRAM, "export", "--session", sessionFile.getFullPathName(),
                                                  "--out", fromTolva.getFullPathName() }));
    // Blocks until the process has ended, so the exit code read next is final.
    const auto output = tolva.readAllProcessOutput();
    ASSERT_EQ (tolva.getExitCode(), 0u) << output;

    const auto written = TestFixtures::snapshot (fromWindow);
    // Keeps two empty or incomplete exports from passing as equal.
    EXPECT_EQ (written.size(), 8u);
    EXPECT_TRUE (written == TestFixtures::snapshot (fromTolva));
}
