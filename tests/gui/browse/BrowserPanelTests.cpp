/*
 * Drives the file browser beside the editor by keys, a drag and the Tab order, and checks what it
 * lists, what it previews and what lands in the slots. Each test starts with the browser at a
 * freshly written folder whose scan has ended. Keys go to the list box; playing is read from the
 * editor's preview, and placed files from its model, where undo tells how many steps were made.
 * Scans and loads finish while the message loop runs, so a test waits for their result before
 * checking it.
 */
#include "gui/app/EditorWithBrowser.h"
#include "EditorTestHelpers.h"
#include "MessageLoop.h"
#include "Widgets.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TestFixtures;

namespace
{
    /** The window's content with the browser at a folder of four tones and a
        file that is no audio, driven by keys as the list receives them. */
    class BrowserPanel : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        // Built from temp, so it must be declared after it. content comes last and is therefore
        // destroyed first, before the folder it browses.
        juce::File folder = temp.getChildFile ("samples");
        std::unique_ptr<Vesk::EditorWithBrowser> content;

        BrowserPanel()
        {
            EXPECT_TRUE (folder.getChildFile ("sub folder").createDirectory().wasOk());

            for (int i = 1; i <= 4; ++i)
                writeWav (folder.getChildFile ("tone " + juce::String (i) + ".wav"),
                          makeSine (1, 4410, 44100.0, 220.0 * i, 0.5f), 44100.0);

            EXPECT_TRUE (folder.getChildFile ("tone 5 broken.wav").replaceWithText ("not audio"));

            content = std::make_unique<Vesk::EditorWithBrowser> (
                std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none, settingsOptions()));
            content->getEditor().shutdownAudio();
            content->browse (folder);
            // One sub folder, four tones and the broken file make six rows. The scan must be idle
            // too, since tests check the figures that it reads from the files.
            EXPECT_TRUE (runMessageLoopUntil ([this] { return browser().getNumRows() == 6 && ! browser().isBusy(); }, 20000));

            // The scan's last figures may still be on their way.
            EXPECT_TRUE (deliverPostedMessages());
        }

        // Kept in the test's own folder, so a second window made in the same test finds what the
        // first one stored.
        juce::PropertiesFile::Options settingsOptions() const
        {
            return EditorTestHelpers::settingsIn (temp.folder);
        }

        Vesk::BrowserPanel& browser()       { return content->getBrowser(); }
        Vesk::EditorModel& model()          { return content->getEditor().getModel(); }

        // Takes the first list box among the browser's direct children, and throws when there is
        // none, so that a changed layout fails the test instead of returning a bad reference.
        juce::ListBox& list()
        {
            for (auto* child : browser().getChildren())
                if (auto* box = dynamic_cast<juce::ListBox*> (child))
                    return *box;

            throw std::logic_error ("the browser has no list");
        }

        /** A key pressed and let go, as the list receives them. */
        void press (const juce::KeyPress& key)
        {
            // The release has to follow: without it the next keyPressed counts as the repeat of a
            // held key, which stops the sound until the key is let go.
            list().keyPressed (key);
            list().keyStateChanged (false);
        }

        void press (int keyCode, juce::ModifierKeys modifiers = {})     { press (juce::KeyPress (keyCode, modifiers, 0)); }

        // An empty slot gives a default File, so tests compare with juce::File() to ask whether
        // anything was placed.
        juce::File sampleIn (int slotIndex)
        {
            const auto& sample = model().slot (slotIndex).sample;
            return sample != nullptr ? sample->file : juce::File();
        }

        bool loadsSettled()     { return ! content->getEditor().getLoads().isLoadingAnything(); }
    };
}

TEST_F (BrowserPanel, ListsFoldersFirstAndGreysAFileThatCannotBeLoaded)
{
    EXPECT_EQ (browser().getRowFile (0), folder.getChildFile ("sub folder"));
    EXPECT_EQ (browser().getRowFile (1), folder.getChildFile ("tone 1.wav"));
    // 4410 frames at 44100 Hz last 0.10 s, and a sine of amplitude 0.5 peaks at 20 log10 (0.5),
    // about -6.0 dB.
    EXPECT_EQ (browser().describeRow (1), "0.10s  1ch  44.1k  -6.0dB");
    EXPECT_EQ (browser().describeRow (5), "not an audio file");
}

TEST_F (BrowserPanel, DownPlaysEachFileItReaches)
{
    // Nothing is selected at first, so the four presses reach the sub folder, then tones 1, 2 and
    // 3.
    for (int i = 0; i < 4; ++i)
        press (juce::KeyPress::downKey);

    auto& preview = content->getEditor().getPreview().browser();
    EXPECT_EQ (preview.getFile(), folder.getChildFile ("tone 3.wav"));
    EXPECT_TRUE (preview.isPlaying());

    press (juce::KeyPress::spaceKey);
    EXPECT_FALSE (preview.isPlaying());
}

TEST_F (BrowserPanel, AKeyHeldDownPlaysOnlyWhereItStops)
{
    auto& preview = content->getEditor().getPreview().browser();
    // Two whole presses lead over the sub folder to tone 1, so the press that is held next reaches
    // tone 2.
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::downKey);

    list().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (preview.getFile(), folder.getChildFile ("tone 2.wav")) << "the press plays at once";

    // A further keyPressed with no release between is what a held key sends. The two repeats pass
    // over tones 3 and 4 in silence, and the release below plays tone 4.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        list().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_FALSE (preview.isPlaying()) << "repeat " << repeat;
    }

    list().keyStateChanged (false);
    EXPECT_EQ (preview.getFile(), folder.getChildFile ("tone 4.wav"));
    EXPECT_TRUE (preview.isPlaying());
}

TEST_F (BrowserPanel, EnterAndShiftNumberPlaceTheFileAsOneStepEach)
{
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::returnKey);
    // The file arrives in the slot only once loaded, and the next placement starts after all loads
    // have settled, so that each makes its own step.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return sampleIn (0) != juce::File() && loadsSettled(); }, 20000));
    EXPECT_EQ (sampleIn (0), folder.getChildFile ("tone 1.wav"));

    press (juce::KeyPress::downKey);
    press ('3', juce::ModifierKeys::shiftModifier);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return sampleIn (2) != juce::File() && loadsSettled(); }, 20000));
    press (juce::KeyPress::downKey);
    // The same key may arrive as the character that Shift makes of it: # is Shift and 3 on a US
    // keyboard, and has to reach the same slot.
    press ('#', juce::ModifierKeys::shiftModifier);
    // The slot already holds tone 2, so waiting for it to be filled would end at once; the wait
    // names the new file.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return sampleIn (2) == folder.getChildFile ("tone 3.wav") && loadsSettled(); }, 20000));

    EXPECT_EQ (sampleIn (1), juce::File());
    // The steps come back one at a time: tone 3 gives way to tone 2, then the slot is empty, while
    // tone 1 from Enter stays.
    EXPECT_TRUE (model().undo());
    EXPECT_EQ (sampleIn (2), folder.getChildFile ("tone 2.wav"));
    EXPECT_TRUE (model().undo());
    EXPECT_EQ (sampleIn (2), juce::File());
    EXPECT_EQ (sampleIn (0), folder.getChildFile ("tone 1.wav"));
}

TEST_F (BrowserPanel, FilesDraggedFromTheListOntoASlotArePlacedFromThere)
{
    juce::StringArray paths;

    for (const auto* name : { "tone 2.wav", "tone 4.wav" })
        paths.add (folder.getChildFile (name).getFullPathName());

    auto& editor = content->getEditor();
    // Slot index 1 is the second slot. Two files dropped there fill it and the one after it, so
    // the wait below looks at index 2.
    const auto slot2 = Widgets::slotOf (editor, 1).getBounds().getCentre();
    const juce::DragAndDropTarget::SourceDetails drag (juce::var (paths), &list(), slot2);

    ASSERT_TRUE (editor.isInterestedInDragSource (drag));
    editor.itemDropped (drag);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return sampleIn (2) != juce::File() && loadsSettled(); }, 20000));

    EXPECT_EQ (sampleIn (1), folder.getChildFile ("tone 2.wav"));
    EXPECT_EQ (sampleIn (2), folder.getChildFile ("tone 4.wav"));
    EXPECT_TRUE (model().undo());
    EXPECT_EQ (sampleIn (1), juce::File()) << "one step";
}

TEST_F (BrowserPanel, RightGoesIntoAFolderAndLeftBackUp)
{
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::rightKey);
    EXPECT_EQ (browser().getFolder(), folder.getChildFile ("sub folder"));
    // The empty folder has no rows to wait for, so the end of the scan is the only sign that the 0
    // is its result.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! browser().isBusy(); }, 20000));
    EXPECT_EQ (browser().getNumRows(), 0);

    press (juce::KeyPress::leftKey);
    EXPECT_EQ (browser().getFolder(), folder);
    // The folder changes at once but its rows come with the scan.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return browser().getNumRows() == 6; }, 20000));
}

TEST_F (BrowserPanel, ShowingTheBrowserGrowsTheContentAndKeepsTheEditorsSize)
{
    const auto editorBounds = content->getEditor().getBounds();
    EXPECT_EQ (content->getWidth(), editorBounds.getRight());
    EXPECT_GT (editorBounds.getX(), 200);

    content->setBrowserShown (false);
    EXPECT_EQ (content->getWidth(), editorBounds.getWidth());
    // Only the sizes are compared: hiding the browser moves the editor to the left, so the
    // positions differ.
    EXPECT_EQ (content->getEditor().getBounds().withPosition (0, 0), editorBounds.withPosition (0, 0));

    // Remembered in the settings: the next window opens with it shown.
    content->setBrowserShown (true);
    // The first window goes before the second is built; assigning the new one directly would
    // construct it while the old one still lived, before that one's end.
    content.reset();
    content = std::make_unique<Vesk::EditorWithBrowser> (
        std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none, settingsOptions()));
    EXPECT_TRUE (content->isBrowserShown());
    EXPECT_EQ (content->getBrowser().getFolder(), folder);
}

TEST_F (BrowserPanel, TabGoesRoundTheBrowserAndTheEditorAsOneCycle)
{
    // The first component that takes focus inside the editor stands for the whole editor in the
    // checks below.
    auto* firstOfEditor = juce::KeyboardFocusTraverser().getDefaultComponent (&content->getEditor());
    ASSERT_NE (firstOfEditor, nullptr);

    const auto cycle = juce::KeyboardFocusTraverser().getAllComponents (content.get());
    EXPECT_NE (std::find (cycle.begin(), cycle.end(), &list()), cycle.end()) << "Tab never reaches the browser's list";
    EXPECT_NE (std::find (cycle.begin(), cycle.end(), firstOfEditor), cycle.end());
    // Tab moves among the components that share a focus container. Were the editor a container of
    // its own, Tab could not leave it for the list, so both must find the content.
    EXPECT_EQ (list().findKeyboardFocusContainer(), content.get());
    EXPECT_EQ (firstOfEditor->findKeyboardFocusContainer(), content.get()) << "the editor keeps Tab to itself";
}
