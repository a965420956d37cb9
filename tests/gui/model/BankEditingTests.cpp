/*
 * Drives a window through the routes that files, swaps, edits and key presses take, then checks
 * what the slots show, the model's state, the status text and the undo history. Loads run on other
 * threads and deliver their results through the message loop, so a test has to wait until the
 * window is idle before it judges a load; swapping and clearing take effect at once. The fixture
 * supplies a temporary folder, a window and writers for samples and whole banks. Some tests create
 * further windows, either as an untouched picture to compare with or to give each table row a new
 * start.
 */
#include "bank/card/BankLayout.h"
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "gui/model/StatusText.h"

#include "DamagedFiles.h"
#include "EditorTestHelpers.h"
#include "FileOpens.h"
#include "ImageChecks.h"
#include "LabelEditing.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Vesk::EditorState;
using Vesk::SlotAction;
using EditorTestHelpers::waitUntilIdle;
using namespace Widgets;

namespace
{
    // Clipped to the component and drawn at a fixed scale of 1, so that pictures from two windows
    // have equal sizes and can be compared pixel by pixel.
    juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    juce::Array<juce::File> filesOf (std::initializer_list<juce::File> files)
    {
        return juce::Array<juce::File> (files);
    }

    /** Each slot's file name, or "-" for an empty one, joined. */
    juce::String filesInSlotsOf (Vesk::TolvaAppWindow& editor)
    {
        // The position in the text is the slot, so "a.wav - - - e.wav - - -" means slots 0 and 4
        // are filled and the rest are empty.
        juce::StringArray names;

        for (auto* slot : slotsOf (editor))
            names.add (slot->getPreview().getSample() == nullptr ? juce::String ("-") : slot->getPreview().getSample()->file.getFileName());

        return names.joinIntoString (" ");
    }

    // Google Test constructs this anew for every test, so no sample, status text or history step
    // carries over from one test to the next.
    class BankEditing : public testing::Test
    {
    protected:
        // Declared before the window and so destroyed after it: the window is gone before the
        // folder object is.
        ScopedTempFolder temp;
        Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };

        juce::File writeSample (const juce::String& relativePath, int seed, double rate = 48000.0, float peak = 0.5f)
        {
            const auto file = temp.getChildFile (relativePath);
            // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which a
            // function with a result does not allow.
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            // The seed sets both the noise and the length: seed 1 gives 2001 frames and seed 2
            // gives 2002. Files with different seeds therefore differ in content and in length.
            TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 2000 + seed, peak, seed), rate);
            return file;
        }

        /** A bank as the program writes it, in its card folder: eight samples, number 12, name "Kit". */
        juce::File writeBank (const juce::String& cardName)
        {
            Vesk::Bank bank;
            bank.numberText = "12";
            bank.name = "Kit";

            for (int channel = 1; channel <= 8; ++channel)
            {
                // The sources are called s1.wav and so on, while the channels are named smp1 and
                // so on, so an exported file shows which of the two names it took.
                auto loaded = Vesk::loadSample (writeSample ("sources/s" + juce::String (channel) + ".wav", channel));
                EXPECT_TRUE (loaded.wasOk());
                bank.channel (channel).sample = loaded.sample;
                bank.channel (channel).name = "smp" + juce::String (channel);
            }

            const auto card = temp.getChildFile (cardName);
            // The export makes the bank's own folder inside the card folder. Callers get that
            // inner folder, the one that can be opened as a bank.
            EXPECT_TRUE (Vesk::exportBank (bank, card).wasOk());
            return Vesk::BankLayout::bankFolder (card, 12);
        }

        // Slots count from 0 and a bank's channels from 1, so slot (4) is channel 5.
        Vesk::SampleComponent& slot (int index)     { return slotOf (editor, index); }
        juce::String status() const                 { return editor.getModel().status().text; }
        juce::String nameIn (int index)             { return sampleNameLabelOf (slot (index)).getText(); }
        juce::Colour nameColourIn (int index)       { return sampleNameLabelOf (slot (index)).findColour (juce::Label::textColourId); }

        juce::String filesInSlots()                 { return filesInSlotsOf (editor); }

        juce::String fileIn (int index)
        {
            return slot (index).getPreview().getSample() == nullptr ? juce::String ("-") : slot (index).getPreview().getSample()->file.getFileName();
        }

        void rename (juce::Label& label, const juce::String& text)
        {
            // Goes through the label's text editor as typing does. Other tests call setText with a
            // notification instead, which skips the editor.
            auto& textEditor = LabelEditing::openEditor (label);
            textEditor.setText (text);
            LabelEditing::commit (label);
        }
    };
}

//==============================================================================
TEST_F (BankEditing, OpeningABankShowsItsWaveformsNamesNumberAndNameAndExportsItUnchanged)
{
    const auto bankFolder = writeBank ("card");

    editor.getLoads().openBank (bankFolder);
    ASSERT_TRUE (waitUntilIdle (editor));

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_NE (slot (i).getPreview().getSample(), nullptr);
        // Slot i has to show the file from the folder of channel i + 1, so slot 0 shows
        // 1/smp1.wav.
        EXPECT_EQ (slot (i).getPreview().getSample()->file, bankFolder.getChildFile (juce::String (i + 1) + "/smp" + juce::String (i + 1) + ".wav"));
        EXPECT_EQ (nameIn (i), "smp" + juce::String (i + 1));
        // This colour marks a name that belongs to the sample; an unnamed slot shows its default
        // name in the border colour.
        EXPECT_EQ (nameColourIn (i), TolvaColours::light_text);
        EXPECT_EQ (slot (i).getPreview().getThumbnail().getNumChannels(), 1);
        EXPECT_TRUE (playButtonOf (slot (i)).isEnabled());
    }

    EXPECT_EQ (bankNumberLabelOf (editor).getText(), "12");
    EXPECT_EQ (bankNameLabelOf (editor).getText(), "Kit");
    EXPECT_EQ (status(), "");

    const auto elsewhere = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (editor, elsewhere));
    ASSERT_EQ (status(), "");

    for (int channel = 1; channel <= 8; ++channel)
    {
        const auto path = juce::String (channel) + "/smp" + juce::String (channel) + ".wav";
        // Whole files are compared byte by byte, so any change to the audio or the header on the
        // way through the window would show.
        EXPECT_TRUE (TestFixtures::bytesOf (elsewhere.getChildFile ("Bank 12/" + path)) == TestFixtures::bytesOf (bankFolder.getChildFile (path))) << path;
    }
}

TEST_F (BankEditing, OpeningReplacesEverySlotAndNamesTheFilesRefusedAndSkipped)
{
    // All eight slots are filled first, so a slot that the bank leaves empty would give itself
    // away by still showing its old file.
    for (int i = 0; i < 8; ++i)
        editor.getLoads().placeFiles (i, { writeSample ("old" + juce::String (i) + ".wav", 30 + i) });

    ASSERT_TRUE (waitUntilIdle (editor));

    // The notification makes this count as an edit, so the name reaches the model and not just the
    // label.
    bankNameLabelOf (editor).setText ("Mine", juce::sendNotification);

    const auto bankFolder = temp.getChildFile ("Bank 3");
    // b.wav is written before a.wav, yet a.wav is the one expected in the slot, so the order of
    // writing must not decide.
    writeSample ("Bank 3/1/b.wav", 1);
    writeSample ("Bank 3/1/a.wav", 2);
    const auto broken = DamagedFiles::pcmWav (0, 44100, 16, 100);
    ASSERT_TRUE (bankFolder.getChildFile ("2").createDirectory().wasOk());
    ASSERT_TRUE (bankFolder.getChildFile ("2/broken.wav").replaceWithData (broken.getData(), broken.getSize()));
    writeSample ("Bank 3/5/e.wav", 5);

    editor.getLoads().openBank (bankFolder);
    ASSERT_TRUE (waitUntilIdle (editor));

    // Channel 2 was refused and channels 3, 4, 6, 7 and 8 have no folder; their slots end up empty
    // instead of keeping the old samples.
    EXPECT_EQ (filesInSlots(), "a.wav - - - e.wav - - -");
    EXPECT_EQ (nameIn (1), "Chan 2");
    EXPECT_EQ (nameColourIn (1), TolvaColours::border);
    // The 3 can come only from the folder's name, "Bank 3", since the folder holds nothing but
    // samples.
    EXPECT_EQ (editor.getModel().bank().numberText, "3");
    EXPECT_EQ (editor.getModel().bank().name, "Mine") << "no info file: the name stays";

    // The reason is asked of the loader itself, so the check does not depend on its wording. The
    // status gives refused files first, then skipped ones, with paths relative to the bank folder.
    const auto refusal = Vesk::loadSample (bankFolder.getChildFile ("2/broken.wav")).failure.describeReason();
    EXPECT_EQ (status(), "Load fail. 2/broken.wav: " + refusal + ". Skipped 1/b.wav");
    EXPECT_EQ (statusLabelOf (editor).getTooltip(), status());
}

TEST_F (BankEditing, AFolderWithoutABankChangesNothingAndSaysSo)
{
    editor.getLoads().placeFiles (2, { writeSample ("kick.wav", 1) });
    ASSERT_TRUE (waitUntilIdle (editor));
    writeSample ("Samples/snare.wav", 2);
    const auto before = editor.getModel().state();
    const auto couldUndo = editor.getModel().canUndo();
    // Undo followed by redo returns to the same state with nothing left to redo. The checks after
    // the failed opening compare with that position in the history.
    editor.getModel().undo();
    editor.getModel().redo();

    editor.getLoads().openBank (temp.getChildFile ("Samples"));
    ASSERT_TRUE (waitUntilIdle (editor));

    EXPECT_TRUE (editor.getModel().state() == before);
    EXPECT_EQ (status(), "Open fail. No bank in Samples");
    EXPECT_EQ (editor.getModel().canUndo(), couldUndo);
    EXPECT_FALSE (editor.getModel().canRedo());
}

TEST_F (BankEditing, ABankFolderDroppedOnAnySlotOpensTheWholeBank)
{
    const auto bankFolder = writeBank ("card");
    editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 40) });
    ASSERT_TRUE (waitUntilIdle (editor));
    const auto drop = juce::StringArray (bankFolder.getFullPathName());

    // The drop lands on slot 5, and slot 0 already holds a file. All eight slots must change, so
    // the slot that receives a bank folder plays no part in where its samples go.
    ASSERT_TRUE (slot (5).isInterestedInFileDrag (drop));
    slot (5).filesDropped (drop, 5, 5);
    ASSERT_TRUE (waitUntilIdle (editor));

    EXPECT_EQ (filesInSlots(), "smp1.wav smp2.wav smp3.wav smp4.wav smp5.wav smp6.wav smp7.wav smp8.wav");
}

//==============================================================================
TEST_F (BankEditing, SeveralFilesFillTheSlotThenTheFollowingEmptyOnes)
{
    struct Case
    {
        const char* description;
        // Slot numbers from 0; slot 4 gets a file named f4.wav, so the expected texts show which
        // files were there before.
        std::vector<int> filledBefore;
        int target;
        juce::StringArray files;     ///< "bad.wav" is a file that no load accepts
        const char* slotsAfter;
        const char* statusAfter;
    };

    // In the first row slots 1 and 4 are taken: a goes to 0, b to 2 and c to 3. In the third,
    // slots 5 and 6 take a and b, slot 7 is full, and c and d are left over although slots 0 to 4
    // are free. In the last two, bad.wav has its slot reserved before it is refused, so that slot
    // stays empty and the next file goes one further.
    const Case cases[] = {
        { "filled slots are passed over", { 1, 4 }, 0, { "a.wav", "b.wav", "c.wav" },
          "a.wav f1.wav b.wav c.wav f4.wav - - -", "" },
        { "the target slot is replaced",  { 2 }, 2, { "a.wav", "b.wav" },
          "- - a.wav b.wav - - - -", "" },
        { "no wrapping round to slot 1", { 7 }, 5, { "a.wav", "b.wav", "c.wav", "d.wav" },
          "- - - - - a.wav b.wav f7.wav", "No free slot for c.wav, d.wav" },
        { "a refused file keeps its slot", { 1 }, 0, { "a.wav", "bad.wav", "c.wav" },
          "a.wav f1.wav - c.wav - - - -", "Load fail. bad.wav: not an audio file" },
        { "refused and left over",       { 0, 1, 2, 3, 4, 5 }, 6, { "bad.wav", "b.wav", "c.wav" },
          "f0.wav f1.wav f2.wav f3.wav f4.wav f5.wav - b.wav",
          "Load fail. bad.wav: not an audio file. No free slot for c.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Vesk::TolvaAppWindow fresh (Vesk::TolvaAppWindow::AudioOutput::none);

        for (auto index : c.filledBefore)
            fresh.getLoads().placeFiles (index, { writeSample ("f" + juce::String (index) + ".wav", index + 10) });

        ASSERT_TRUE (waitUntilIdle (fresh));

        juce::StringArray paths;

        for (const auto& name : c.files)
        {
            // Good files take their first letter's character code as the seed, 97 for a and 98 for
            // b, so the files of one drop differ.
            const auto file = temp.getChildFile ("drop/" + name);

            if (name == "bad.wav")
                EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText ("not audio"));
            else
                writeSample ("drop/" + name, name[0]);

            paths.add (file.getFullPathName());
        }

        // A slot may turn down a list with an unusable file while it is still being dragged. The
        // drop is then made anyway, because the refusal message is what such a row checks.
        ASSERT_TRUE (slotOf (fresh, c.target).isInterestedInFileDrag (paths) || c.files.contains ("bad.wav"));
        slotOf (fresh, c.target).filesDropped (paths, 5, 5);
        ASSERT_TRUE (waitUntilIdle (fresh));

        EXPECT_EQ (filesInSlotsOf (fresh), c.slotsAfter);
        EXPECT_EQ (fresh.getModel().status().text, c.statusAfter);

        // One drop is one step: a single undo takes every file out again.
        fresh.getModel().undo();
        // After the undo, the target must be empty exactly if it was empty before. In the second
        // row it held f2.wav, so there a sample has to come back.
        EXPECT_EQ (slotOf (fresh, c.target).getPreview().getSample() == nullptr,
                   std::find (c.filledBefore.begin(), c.filledBefore.end(), c.target) == c.filledBefore.end());
    }
}

TEST_F (BankEditing, AudioFilesNamedWithABankOrSessionFillItsEmptySlotsOnceItIsOpened)
{
    // A bank with samples in channels 1 and 3, number 12, name "Kit".
    Vesk::Bank bank;
    bank.numberText = "12";
    bank.name = "Kit";

    // Only channels 1 and 3 get samples; the gaps are where the separately named audio files
    // should land.
    for (int channel : { 1, 3 })
    {
        bank.channel (channel).sample = Vesk::loadSample (writeSample ("sources/s" + juce::String (channel) + ".wav", channel)).sample;
        bank.channel (channel).name = "smp" + juce::String (channel);
    }

    ASSERT_TRUE (Vesk::exportBank (bank, temp.getChildFile ("card")).wasOk());

    const auto bad = temp.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    ASSERT_TRUE (temp.getChildFile ("other/Bank 3").createDirectory().wasOk());
    ASSERT_TRUE (temp.getChildFile ("Music").createDirectory().wasOk());

    {
        // This window exists just to save a session with snare.wav in slot 1, and is closed before
        // the cases below run.
        Vesk::TolvaAppWindow arranging (Vesk::TolvaAppWindow::AudioOutput::none);
        arranging.getLoads().placeFiles (1, { writeSample ("kit/snare.wav", 9) });
        ASSERT_TRUE (waitUntilIdle (arranging));
        ASSERT_TRUE (arranging.getSessions().saveTo (temp.getChildFile ("kit.tolva")));
    }

    writeSample ("kick.wav", 20);
    writeSample ("hat.wav", 21);

    struct Case
    {
        const char* description;
        juce::StringArray named;     ///< paths in the temporary folder, in the order given
        const char* slotsAfter;
        const char* statusAfter;
        const char* numberAfter;
    };

    // In the first row the bank fills slots 0 and 2, kick.wav takes slot 1, bad.wav uses up slot 3
    // and is refused, and hat.wav gets slot 4, although kick.wav was named before the bank. In the
    // second, the session fills slot 1 and kick.wav goes to slot 0. In the third no bank is found,
    // so both files start from slot 0.
    const Case cases[] = {
        { "the bank opened, refusals told in the order named", { "kick.wav", "card/Bank 12", "bad.wav", "other/Bank 3", "hat.wav" },
          "smp1.wav kick.wav smp3.wav - hat.wav - - -",
          "Load fail. bad.wav: not an audio file. Load fail. Bank 3: one bank at a time", "12" },
        { "a session opened, a folder after it refused", { "kick.wav", "kit.tolva", "card/Bank 12" },
          "kick.wav snare.wav - - - - - -", "Load fail. Bank 12: one bank at a time", "1" },
        { "a folder without a bank keeps the files and says so", { "Music", "kick.wav", "hat.wav" },
          "kick.wav hat.wav - - - - - -", "Open fail. No bank in Music", "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Vesk::TolvaAppWindow fresh (Vesk::TolvaAppWindow::AudioOutput::none);
        juce::Array<juce::File> named;

        for (const auto& path : c.named)
            named.add (temp.getChildFile (path));

        // Calls the window itself, not getLoads(), because the list mixes audio files with folders
        // and sessions that have to be sorted out first.
        fresh.placeFiles (0, named);
        ASSERT_TRUE (waitUntilIdle (fresh));

        EXPECT_EQ (filesInSlotsOf (fresh), c.slotsAfter);
        EXPECT_EQ (fresh.getModel().status().text, c.statusAfter);
        // 12 comes from the bank; in the other two rows the number stays at the 1 of a new window.
        EXPECT_EQ (bankNumberLabelOf (fresh).getText(), c.numberAfter);
    }
}

TEST_F (BankEditing, TheOpenDialogsChoiceIsPlacedAsADropIs)
{
    editor.getLoads().placeFiles (4, { writeSample ("kept.wav", 1) });
    ASSERT_TRUE (waitUntilIdle (editor));
    // Calls the slot's callback directly, so no dialog has to open. Slot 4 is taken, so b.wav
    // passes over it and lands in slot 5.
    slot (3).onFilesChosen (filesOf ({ writeSample ("a.wav", 2), writeSample ("b.wav", 3) }));
    ASSERT_TRUE (waitUntilIdle (editor));
    EXPECT_EQ (filesInSlots(), "- - - a.wav kept.wav b.wav - -");
}

//==============================================================================
TEST_F (BankEditing, SwappingMovesSamplesGainsAndNamesAndDefaultNamesStayDefault)
{
    editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 1, 48000.0, 0.5f) });
    ASSERT_TRUE (waitUntilIdle (editor));
    editor.getLoads().placeFiles (1, { writeSample ("hat.wav", 2, 48000.0, 0.25f) });
    ASSERT_TRUE (waitUntilIdle (editor));
    // Only the hat is renamed. The kick keeps the name taken from its file, so the swap has to
    // carry both an edited name and one nobody touched.
    rename (sampleNameLabelOf (slot (1)), "HiHat");
    const auto kick = slot (0).getPreview().getSample();
    const auto hat = slot (1).getPreview().getSample();

    editor.getLoads().swapSlots (0, 1);

    // The pointers are compared, so the same sample objects must have moved; loading the files
    // again would not pass.
    EXPECT_EQ (slot (0).getPreview().getSample(), hat);
    EXPECT_EQ (slot (1).getPreview().getSample(), kick);
    EXPECT_EQ (nameIn (0), "HiHat");
    EXPECT_EQ (nameIn (1), "kick");
    EXPECT_EQ (slot (0).getPreview().getTransport().getGain(), hat->gain);
    EXPECT_EQ (slot (1).getPreview().getTransport().getGain(), kick->gain);

    Vesk::TolvaAppWindow startUp (Vesk::TolvaAppWindow::AudioOutput::none);
    // Slot 6 is empty, so this swap is a move. The slot left behind must show its own default
    // name, "Chan 2", and not the "Chan 7" of the slot it was swapped with.
    editor.getLoads().swapSlots (1, 6);

    EXPECT_EQ (slot (6).getPreview().getSample(), kick);
    EXPECT_EQ (nameIn (6), "kick");
    EXPECT_EQ (nameColourIn (6), TolvaColours::light_text);
    EXPECT_EQ (nameIn (1), "Chan 2");
    EXPECT_EQ (nameColourIn (1), TolvaColours::border);
    EXPECT_TRUE (ImageChecks::samePixels (render (slot (1)), render (slotOf (startUp, 1))));
}

TEST_F (BankEditing, DroppingASlotsWaveformOnAnotherSlotSwapsThem)
{
    editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 1) });
    ASSERT_TRUE (waitUntilIdle (editor));
    const auto kick = slot (0).getPreview().getSample();
    // The position is a point in the window, which has to work out from it the slot lying there.
    // The text and the source component say which slot is being dragged.
    const juce::DragAndDropTarget::SourceDetails ontoSlot4 ("slot 0", &slot (0), slot (4).getBounds().getCentre());
    const juce::DragAndDropTarget::SourceDetails ontoItself ("slot 0", &slot (0), slot (0).getBounds().getCentre());
    const juce::DragAndDropTarget::SourceDetails notASlot ("something else", &exportButtonOf (editor), slot (4).getBounds().getCentre());

    EXPECT_TRUE (editor.isInterestedInDragSource (ontoSlot4));
    EXPECT_FALSE (editor.isInterestedInDragSource (notASlot));

    editor.itemDragMove (ontoSlot4);
    EXPECT_EQ (slot (4).getBorderColour(), TolvaColours::black);

    // A slot dropped on itself has to keep its sample; the real drop below then starts from an
    // unchanged arrangement.
    editor.itemDropped (ontoItself);
    EXPECT_EQ (slot (0).getPreview().getSample(), kick);

    editor.itemDropped (ontoSlot4);
    EXPECT_EQ (slot (4).getPreview().getSample(), kick);
    EXPECT_EQ (slot (0).getPreview().getSample(), nullptr);
    // The drop also has to take away the highlight that the move above put on the border.
    EXPECT_EQ (slot (4).getBorderColour(), TolvaColours::border);
}

TEST_F (BankEditing, TheDropHighlightRepaintsAnIdleSlotAndThenLetsItRest)
{
    const juce::DragAndDropTarget::SourceDetails ontoSlot4 ("slot 0", &slot (0), slot (4).getBounds().getCentre());
    // Calls the timer's callback by hand, so the test depends on no real time. Two calls have to
    // be enough for one repaint and for the timer to stop, as the checks in the loop require.
    const auto settle = [this] { slot (4).timerCallback(); slot (4).timerCallback(); };
    settle();
    ASSERT_FALSE (slot (4).isTimerRunning()) << "an idle slot has no timer running";

    // The order matters: the highlight can only go away after the first pass has put it there.
    for (const auto highlighted : { true, false })
    {
        SCOPED_TRACE (highlighted ? "highlighted" : "highlight gone");
        // Read before the change, because exactly one more repaint is allowed: none would leave an
        // old border on screen, and more would mean that the slot does not come to rest.
        const auto repaintsBefore = slot (4).getNumRepaintsAsked();

        if (highlighted)
            editor.itemDragMove (ontoSlot4);
        else
            editor.itemDragExit (ontoSlot4);

        EXPECT_EQ (slot (4).getBorderColour(), highlighted ? TolvaColours::black : TolvaColours::border);
        EXPECT_TRUE (slot (4).isTimerRunning());
        settle();
        EXPECT_EQ (slot (4).getNumRepaintsAsked(), repaintsBefore + 1);
        EXPECT_FALSE (slot (4).isTimerRunning());
    }
}

TEST_F (BankEditing, ClearingASlotMakesItLookAsAtStartUp)
{
    Vesk::TolvaAppWindow startUp (Vesk::TolvaAppWindow::AudioOutput::none);
    editor.getLoads().placeFiles (2, { writeSample ("kick.wav", 1, 48000.0, 0.2f) });
    ASSERT_TRUE (waitUntilIdle (editor));
    rename (sampleNameLabelOf (slot (2)), "Boom");
    // Together with the quiet sample and the new name, this gives the slot something to reset in
    // every respect checked below, including a preview that is about to play.
    slot (2).getPreview().changeState (Vesk::SlotPreview::Starting);

    editor.performSlotAction (2, SlotAction::clear);

    EXPECT_EQ (slot (2).getPreview().getSample(), nullptr);
    EXPECT_EQ (slot (2).getPreview().getPreviewSource(), nullptr);
    EXPECT_FALSE (slot (2).getPreview().getTransport().isPlaying());
    EXPECT_EQ (slot (2).getPreview().getTransport().getGain(), 1.0f);
    EXPECT_EQ (slot (2).getPreview().getTransportState(), Vesk::SlotPreview::Stopped);
    EXPECT_FALSE (playButtonOf (slot (2)).isEnabled());
    EXPECT_EQ (nameIn (2), "Chan 3");
    EXPECT_EQ (nameColourIn (2), TolvaColours::border);
    // The comparison is with the same slot number of an untouched window, since each slot has its
    // own default name. The whole window is compared next, to catch anything left outside the
    // slot.
    EXPECT_TRUE (ImageChecks::samePixels (render (slot (2)), render (slotOf (startUp, 2))));
    EXPECT_TRUE (ImageChecks::samePixels (render (editor), render (startUp)));
}

TEST_F (BankEditing, TheSlotMenuOffersWhatTheSlotCanDo)
{
    // The two inputs are separate because an empty slot may still have been renamed. It then has
    // something to clear but no file to show.
    struct Case { const char* description; bool hasSample; bool asAtStartUp; bool clearEnabled; bool showEnabled; };
    const Case cases[] = {
        { "as at start-up",   false, true,  false, false },
        { "renamed but empty", false, false, true,  false },
        { "loaded",           true,  false, true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        juce::StringArray items;
        juce::Array<bool> enabled;

        const auto menu = Vesk::createSlotMenu (c.hasSample, c.asAtStartUp);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            items.add (it.getItem().text);
            enabled.add (it.getItem().isEnabled);
        }

        EXPECT_EQ (items.joinIntoString ("|"), "Load...|Clear|Show file in folder|Edit...");
        // Load is always available, Clear needs a slot that differs from start-up, and the last
        // two entries need a sample.
        EXPECT_EQ (enabled, (juce::Array<bool> { true, c.clearEnabled, c.showEnabled, c.hasSample }));
    }
}

TEST_F (BankEditing, ShowFileInFolderRevealsTheSampleOrSaysItIsGone)
{
    juce::Array<juce::File> revealed;
    // Replaces the callback that would show the file, so the test records the request and opens
    // nothing on the desktop.
    editor.revealFile = [&] (const juce::File& file) { revealed.add (file); };
    const auto kick = writeSample ("kick.wav", 1);
    editor.getLoads().placeFiles (0, { kick });
    ASSERT_TRUE (waitUntilIdle (editor));

    editor.performSlotAction (0, SlotAction::showFile);
    EXPECT_EQ (revealed, juce::Array<juce::File> { kick });

    ASSERT_TRUE (kick.deleteFile());
    editor.performSlotAction (0, SlotAction::showFile);
    // Slot 1 is empty, so this request must do nothing: no second file is recorded and the status
    // still speaks of kick.wav.
    editor.performSlotAction (1, SlotAction::showFile);
    EXPECT_EQ (revealed.size(), 1);
    EXPECT_EQ (status(), "File gone: kick.wav");
    EXPECT_NE (slot (0).getPreview().getSample(), nullptr) << "the sample itself is still held";
}

//==============================================================================
TEST_F (BankEditing, UndoAndRedoWalkAMixedSequenceBackToTheExactStart)
{
    const auto bankFolder = writeBank ("card");
    const auto startImage = render (editor);
    // Entry 0 is the state at the start and entry i the state after step i, which both loops below
    // rely on.
    std::vector<EditorState> states { editor.getModel().state() };
    // Waiting inside the step means that a load has landed before the state is recorded. The last
    // check rejects a step without effect, since undoing it could not be told from doing nothing.
    const auto step = [&] (const std::function<void()>& change)
    {
        change();
        ASSERT_TRUE (waitUntilIdle (editor));
        states.push_back (editor.getModel().state());
        ASSERT_TRUE (states.back() != states[states.size() - 2]) << "step " << states.size() - 1 << " changed nothing";
    };

    step ([&] { editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 1) }); });
    // Two files in one drop have to form a single step; a history with one step per file would be
    // out of line in the undo loop.
    step ([&] { slot (2).filesDropped (juce::StringArray { writeSample ("a.wav", 2).getFullPathName(),
                                                           writeSample ("b.wav", 3).getFullPathName() }, 5, 5); });
    step ([&] { rename (sampleNameLabelOf (slot (0)), "Boom"); });
    step ([&] { rename (bankNameLabelOf (editor), "Set"); });
    step ([&] { rename (bankNumberLabelOf (editor), "9"); });
    step ([&] { editor.getLoads().swapSlots (0, 3); });
    step ([&] { editor.getLoads().clearSlot (2); });
    step ([&] { editor.getLoads().openBank (bankFolder); });
    step ([&] { editor.getLoads().placeFiles (5, { writeSample ("c.wav", 4) }); });

    // Runs down to step 1 and stops before 0, so the unsigned index never goes below zero. Undoing
    // step i has to restore entry i - 1.
    for (auto i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_TRUE (editor.getModel().state() == states[i - 1]) << "after undoing step " << i;
    }

    // Nine steps were made and nine undone. A step left over here would mean that one of the
    // changes had been recorded twice.
    EXPECT_FALSE (editor.getModel().canUndo());
    EXPECT_TRUE (ImageChecks::samePixels (render (editor), startImage));

    for (size_t i = 1; i < states.size(); ++i)
    {
        // Even steps are redone with Y and odd ones with Shift and Z, so both shortcuts are tried
        // on the same history.
        const auto redo = i % 2 == 0 ? juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)
                                     : juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
        ASSERT_TRUE (editor.keyPressed (redo));
        EXPECT_TRUE (editor.getModel().state() == states[i]) << "after redoing step " << i;
    }

    // A key the window has no use for must be reported as not handled, so that others can still
    // receive it.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (BankEditing, UndoingALoadBringsBackTheEarlierSampleNameAndGain)
{
    editor.getLoads().placeFiles (1, { writeSample ("quiet.wav", 1, 48000.0, 0.1f) });
    ASSERT_TRUE (waitUntilIdle (editor));
    rename (sampleNameLabelOf (slot (1)), "Mine");
    const auto earlier = slot (1).getPreview().getSample();

    editor.getLoads().placeFiles (1, { writeSample ("loud.wav", 2, 48000.0, 0.9f) });
    ASSERT_TRUE (waitUntilIdle (editor));
    // Makes sure that the second load really replaced the sample; otherwise the undo below would
    // prove nothing.
    ASSERT_NE (slot (1).getPreview().getSample(), earlier);

    editor.getModel().undo();

    // The same object has to come back, not a newly loaded copy, so the history must hold on to
    // samples that are no longer shown.
    EXPECT_EQ (slot (1).getPreview().getSample(), earlier);
    EXPECT_EQ (nameIn (1), "Mine");
    EXPECT_EQ (nameColourIn (1), TolvaColours::light_text);
    EXPECT_EQ (slot (1).getPreview().getTransport().getGain(), earlier->gain);
    // The files have 2001 and 2002 frames, so the length tells whether the preview was switched
    // back along with the sample.
    EXPECT_EQ (slot (1).getPreview().getPreviewSource()->getTotalLength(), earlier->lengthInFrames);
}

TEST_F (BankEditing, TheHistoryKeepsTheLastFiftySteps)
{
    std::vector<EditorState> states { editor.getModel().state() };

    for (int i = 1; i <= 60; ++i)
    {
        // Each notification makes one step, and 60 are more than the history keeps.
        bankNameLabelOf (editor).setText ("N" + juce::String (i), juce::sendNotification);
        states.push_back (editor.getModel().state());
    }

    int undone = 0;

    // undo() returns false once nothing is left, which ends the loop and makes the count the
    // number of steps kept.
    while (editor.getModel().undo())
        ++undone;

    EXPECT_EQ (undone, Vesk::BankHistory::depth);
    // With a depth of 50, the oldest state within reach is entry 60 - 50 = 10; the states before
    // it have been dropped.
    EXPECT_TRUE (editor.getModel().state() == states[60 - Vesk::BankHistory::depth]);
}

//==============================================================================
TEST_F (BankEditing, ALoadingSlotIgnoresSwapAndClearAndItsFileLandsWhereItWasDropped)
{
    const auto longFile = temp.getChildFile ("long.wav");
    // 96000 * 40 is 3,840,000 frames in two channels, enough to keep the load busy while the calls
    // below are made.
    TestFixtures::writeWav (longFile, TestFixtures::makeNoise (2, 96000 * 40, 0.5f), 96000.0, 24);
    editor.getLoads().placeFiles (5, { writeSample ("kick.wav", 1) });
    ASSERT_TRUE (waitUntilIdle (editor));
    const auto kick = slot (5).getPreview().getSample();

    slot (2).filesDropped (juce::StringArray (longFile.getFullPathName()), 5, 5);
    // The rest is meaningful only while the load is still running, so the test stops here if it is
    // not.
    ASSERT_TRUE (slot (2).isLoading());
    // Both calls and the menu action have to be ignored without being queued: after the load, the
    // long file is in slot 2 and the kick is still in slot 5.
    editor.getLoads().swapSlots (2, 5);
    editor.getLoads().clearSlot (2);
    editor.performSlotAction (2, SlotAction::clear);

    ASSERT_TRUE (waitUntilIdle (editor));
    EXPECT_EQ (fileIn (2), "long.wav");
    EXPECT_EQ (slot (5).getPreview().getSample(), kick);

    // One undo empties the slot, so the ignored swap and clear have left no steps of their own.
    editor.getModel().undo();
    EXPECT_EQ (slot (2).getPreview().getSample(), nullptr) << "the load was one step";
}

TEST_F (BankEditing, UndoOrABankOpenedWhileFilesLoadDropsThoseLoads)
{
    const auto longFile = temp.getChildFile ("long.wav");
    TestFixtures::writeWav (longFile, TestFixtures::makeNoise (2, 96000 * 40, 0.5f), 96000.0, 24);
    const auto bankFolder = writeBank ("card");
    editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 1) });
    ASSERT_TRUE (waitUntilIdle (editor));
    const auto before = editor.getModel().state();

    slot (3).filesDropped (juce::StringArray (longFile.getFullPathName()), 5, 5);
    ASSERT_TRUE (slot (3).isLoading());
    // With a load under way, undo has to cancel that load and leave the finished step before it
    // alone, so the kick stays.
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));

    EXPECT_FALSE (editor.getLoads().isLoadingAnything());
    // Waits until the load threads are done, so that a late result has had its chance to land
    // before the state is compared.
    ASSERT_TRUE (SlotTestHelpers::waitForLoadThreadsToSettle());
    EXPECT_TRUE (editor.getModel().state() == before) << "undo took the load back, and only the load";

    // The second half starts the same load again, but now an opening bank has to displace it.
    // Otherwise long.wav could turn up in slot 3 instead of smp4.wav.
    slot (3).filesDropped (juce::StringArray (longFile.getFullPathName()), 5, 5);
    editor.getLoads().openBank (bankFolder);
    ASSERT_TRUE (waitUntilIdle (editor));
    ASSERT_TRUE (SlotTestHelpers::waitForLoadThreadsToSettle());

    EXPECT_EQ (filesInSlots(), "smp1.wav smp2.wav smp3.wav smp4.wav smp5.wav smp6.wav smp7.wav smp8.wav");
}

TEST_F (BankEditing, ABankOpeningCancelledByUndoReadsNoFurtherFileAndNeverLands)
{
    // Channel 2 takes seconds to read, long enough to undo while it is being read.
    const auto bankFolder = temp.getChildFile ("Bank 7");
    writeSample ("Bank 7/1/first.wav", 1);
    const auto longFile = bankFolder.getChildFile ("2/long.wav");
    ASSERT_TRUE (longFile.getParentDirectory().createDirectory().wasOk());
    TestFixtures::writeWav (longFile, TestFixtures::makeSine (2, 96000 * 60, 96000.0, 441.0, 0.5f), 96000.0, 24);
    juce::Array<juce::File> channelFolders;

    for (int channel = 1; channel <= 8; ++channel)
    {
        channelFolders.add (bankFolder.getChildFile (juce::String (channel)));

        if (channel > 2)
            writeSample ("Bank 7/" + juce::String (channel) + "/later.wav", channel);
    }

    // This load and the new name are finished steps. An undo that reached too far would take back
    // the name, and the state comparison would show it.
    editor.getLoads().placeFiles (0, { writeSample ("kick.wav", 20) });
    ASSERT_TRUE (waitUntilIdle (editor));
    bankNameLabelOf (editor).setText ("Mine", juce::sendNotification);
    const auto before = editor.getModel().state();
    const auto statusBefore = status();

    // Created after all files have been written, so the record holds what the opening reads and
    // not the setup.
    TestFixtures::FileOpens opens (channelFolders);
    const auto opened = [&]
    {
        juce::StringArray paths;

        for (const auto& file : opens.opened())
            paths.add (file.getRelativePathFrom (bankFolder));

        return paths.joinIntoString (" ");
    };

    editor.getLoads().openBank (bankFolder);
    // Runs the message loop until the reader has opened the long file, for at most 60 seconds.
    // From then on the undo arrives in the middle of the reading.
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return opens.opened().count (longFile) > 0; }, 60000));
    // Checks the test's own timing: had a later channel been opened already, the same check after
    // the undo could not say who was at fault.
    ASSERT_EQ (opened(), "1/first.wav 2/long.wav") << "the read went past the long file before the undo could come";
    ASSERT_TRUE (editor.getLoads().isOpeningBank());

    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (editor.getLoads().isLoadingAnything());

    // Once the load threads are done, the read has ended one way or the other,
    // and its result has been posted to the message loop.
    ASSERT_TRUE (SlotTestHelpers::waitForLoadThreadsToSettle());

    EXPECT_EQ (opened(), "1/first.wav 2/long.wav") << "no later channel was opened";
    EXPECT_TRUE (editor.getModel().state() == before) << "undo dropped the opening, and only the opening";
    // A cancelled opening is not a failure, so the status must not announce one.
    EXPECT_EQ (status(), statusBefore);
    EXPECT_FALSE (editor.getLoads().isLoadingAnything());
}
