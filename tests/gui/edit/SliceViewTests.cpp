/*
 * Drives the slicing view inside a real editor window and checks what it leaves in the model, in
 * the exported card and on screen. A fixture writes a one-second loop with four known hits and
 * loads it into one slot; each test then opens the edit view and from there the slicing view. Cuts
 * are found in the background while the message loop runs, so a test waits for the search before
 * it reads them. Slicing or cancelling closes the view, and from then on results are read from the
 * model, not from the view.
 */
#include "bank/card/BankExport.h"
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "gui/slot/SampleComponent.h"

#include "EditorTestHelpers.h"
#include "MouseEvents.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using EditorTestHelpers::waitUntilIdle;
using Cuts = std::vector<juce::int64>;

namespace
{
    // With as many frames as the rate, the sample lasts exactly one second, which makes the
    // expected cuts below easy to work out: a quarter of a second is 11025 frames.
    constexpr double rate = 44100.0;
    constexpr int numFrames = 44100;

    /** Four decaying bursts of noise, each louder than the one before, on silence. */
    const int hitFrames[] = { 4410, 15000, 26000, 37000 };

    juce::AudioBuffer<float> fourHits()
    {
        // The fixed seed gives the same noise on every run, so the cuts found do not vary between
        // runs.
        juce::Random noise (7);

        return TestFixtures::makeSignal (1, numFrames, [&noise] (int, int frame)
        {
            // Searches from the last hit back, so a frame belongs to the latest hit at or before
            // it and the bursts do not add up. Frame 15000 gets i = 1 with a peak of 0.4, although
            // the first hit also began earlier.
            for (int i = 3; i >= 0; --i)
                if (frame >= hitFrames[i])
                {
                    // The level falls by a factor of e every 1000 frames. Before the second hit
                    // the first has aged 10589 frames, which leaves about 0.000005 of full scale:
                    // near silence for the next hit to stand out from.
                    const auto age = (float) (frame - hitFrames[i]) / 1000.0f;
                    return (0.2f + 0.2f * (float) i) * std::exp (-age) * (noise.nextFloat() * 2.0f - 1.0f);
                }

            return 0.0f;
        });
    }

    class SliceView : public testing::Test
    {
    protected:
        // Declared before the editor so that it is destroyed after it: the folder still exists
        // while the editor shuts down.
        ScopedTempFolder temp;
        Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
        // Counts from 0, while the titles, summaries and export folders checked below count from
        // 1: slot 2 is shown as sample 3.
        static constexpr int slot = 2;

        void SetUp() override
        {
            const auto file = temp.getChildFile ("Loop.wav");
            TestFixtures::writeWav (file, fourHits(), rate);
            editor.getLoads().placeFiles (slot, { file });
            // Loading goes on after placeFiles returns. A fatal failure here or in the next line
            // keeps the test body from running on an empty slot.
            ASSERT_TRUE (waitUntilIdle (editor));
            ASSERT_NE (model().slot (slot).sample, nullptr);
        }

        Vesk::EditorModel& model()                          { return editor.getModel(); }
        const Vesk::BankSlot& slotAt (int index)            { return model().slot (index); }

        /** Opens the slot's edit view and presses "Slice into slots...", then waits for the first cuts. */
        Vesk::SliceView& openSlicing()
        {
            editor.performSlotAction (slot, Vesk::SlotAction::edit);

            // Throws because GoogleTest's ASSERT macros need a function that returns void. The
            // exception still fails the test, and no null view is dereferenced.
            if (editor.getEditWindow() == nullptr)
                throw Widgets::NotFound ("no edit window");

            // triggerClick only posts the click, so the view cannot exist until the message loop
            // has run.
            Widgets::find<juce::TextButton> (editor.getEditWindow()->getView(), "sliceIntoSlots").triggerClick();
            TestFixtures::runMessageLoopUntil ([this] { return editor.getEditWindow()->getSliceView() != nullptr; });
            auto* view = editor.getEditWindow()->getSliceView();

            if (view == nullptr)
                throw Widgets::NotFound ("no slicing view");

            waitForCuts (*view);
            return *view;
        }

        static void waitForCuts (Vesk::SliceView& view)
        {
            // A timeout is recorded as a failure but does not stop the test, so callers still
            // check the number of cuts before they index them.
            EXPECT_TRUE (TestFixtures::runMessageLoopUntil ([&view] { return ! view.isFinding(); }, 30000));
        }

        static juce::String summaryOf (Vesk::SliceView& view)
        {
            return Widgets::find<juce::Label> (view, "summary").getText();
        }

        /** Waits until the slicing view has gone and the edit view is back. */
        bool waitForEditView()
        {
            return TestFixtures::runMessageLoopUntil ([this]
            {
                auto* window = editor.getEditWindow();
                // Both conditions matter: the edit window must stay open while only its slicing
                // view goes away. Escape, Return and the slice button all lead to this state.
                return window != nullptr && window->getSliceView() == nullptr;
            });
        }
    };
}

TEST_F (SliceView, ShowsTheCutsOfEachMethodAsItsSettingsChange)
{
    auto& view = openSlicing();
    EXPECT_EQ (editor.getEditWindow()->getName(), "Slice sample 3");

    const auto& cuts = view.getWaveform().getCuts();
    ASSERT_EQ (cuts.size(), 4u) << summaryOf (view);

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_LE (cuts[i], hitFrames[i]) << "never after the hit";
        // 2 ms at 44100 Hz are 88.2 frames, so the first cut may lie anywhere from 4322 to 4410.
        EXPECT_GE (cuts[i], hitFrames[i] - 88) << "within 2 ms before it";
    }

    // Runs the finder directly with default settings, which ties the view's opening state to those
    // defaults.
    EXPECT_EQ (cuts, Vesk::CutFinder (*slotAt (slot).sample).find ({}).cuts) << "what tolva finds";
    EXPECT_EQ (summaryOf (view), "4 slices into slots 3 to 6");

    // Only the loudest hit is left at the least sensitivity.
    Widgets::find<juce::Slider> (view, "sensitivity").setValue (0.0, juce::sendNotificationSync);
    // The synchronous notification has already run the slider's listeners, so this wait comes
    // after the change has been passed on.
    waitForCuts (view);
    EXPECT_LT (view.getWaveform().getCuts().size(), 4u);

    Widgets::find<juce::ToggleButton> (view, "equalParts").triggerClick();
    Widgets::find<juce::Slider> (view, "parts").setValue (3.0, juce::sendNotificationSync);
    waitForCuts (view);
    // 44100 / 3 = 14700 frames for each part. The first cut is frame 0, not the first hit.
    EXPECT_EQ (view.getWaveform().getCuts(), (Cuts { 0, 14700, 29400 }));
    EXPECT_FALSE (Widgets::find<juce::Slider> (view, "sensitivity").isVisible()) << "only the chosen method's settings show";

    Widgets::find<juce::ToggleButton> (view, "beats").triggerClick();
    Widgets::find<juce::Slider> (view, "tempo").setValue (60.0, juce::sendNotificationSync);
    Widgets::find<juce::Slider> (view, "beatsPerSlice").setValue (0.25, juce::sendNotificationSync);
    waitForCuts (view);
    // At 60 beats a minute a beat lasts 44100 frames, so a quarter of a beat is 11025. The next
    // cut would fall on 44100, the end of the sample, and is not expected.
    EXPECT_EQ (view.getWaveform().getCuts(), (Cuts { 0, 11025, 22050, 33075 }));

    Widgets::find<juce::ToggleButton> (view, "equalParts").triggerClick();
    Widgets::find<juce::Slider> (view, "parts").setValue (8.0, juce::sendNotificationSync);
    waitForCuts (view);
    // Starting at slot 3, a bank of 8 has room for six slices, so two of the eight are dropped and
    // the summary must say so.
    EXPECT_EQ (summaryOf (view), "8 slices into slots 3 to 8; 2 of 8 slices left out: a bank has 8 channels");
}

TEST_F (SliceView, SliceFillsThisSlotAndTheNextAsOneStep)
{
    const auto loop = slotAt (slot).sample;
    auto gained = slotAt (slot).edits;
    // A gain set before slicing must reach each slice. The expected edits are computed without it
    // and get the same -2 dB added in the loop.
    gained.gainDb = -2.0;
    model().setSlotEdits (slot, gained);

    auto& view = openSlicing();
    // A copy, because the cuts are needed after the view has closed.
    const auto cuts = view.getWaveform().getCuts();
    ASSERT_EQ (cuts.size(), 4u);
    Widgets::find<juce::TextButton> (view, "slice").triggerClick();
    ASSERT_TRUE (waitForEditView());
    EXPECT_EQ (editor.getEditWindow()->getName(), "Edit sample 3");

    const auto expected = Vesk::slicesAsSlots (cuts, slot + 1, {});

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& filled = slotAt (slot + i);
        // Each slice refers to the very sample that was loaded; only its edits mark out the part
        // it plays.
        EXPECT_EQ (filled.sample, loop);
        EXPECT_EQ (filled.name, "Loop" + juce::String (i + 1));
        auto edits = expected.edits[(size_t) i];
        edits.gainDb = -2.0;
        EXPECT_EQ (filled.edits, edits);
    }

    EXPECT_EQ (slotAt (slot + 4).sample, nullptr);

    ASSERT_TRUE (model().undo());
    // The gain must survive the undo. Comparing with the gained edits shows that undo went back
    // over the slicing and no further.
    EXPECT_EQ (slotAt (slot).edits, gained) << "slicing is one step";
    EXPECT_EQ (slotAt (slot + 1).sample, nullptr);
}

TEST_F (SliceView, CutsEditedByHandAreTheOnesSlicedAndCancelChangesNothing)
{
    auto& view = openSlicing();
    auto& waveform = view.getWaveform();
    const auto y = (float) waveform.getHeight() / 2.0f;
    // A copy to compare with later, since the gestures below change the waveform's own cuts.
    const auto found = waveform.getCuts();
    ASSERT_EQ (found.size(), 4u);

    // Removed: a double-click on the second cut. Added: one between the third and fourth.
    const auto onSecond = juce::Point<float> (waveform.xOf (found[1]), y);
    // The same gesture removes a cut when it lands on one and adds a cut elsewhere, so the first
    // of these points is taken from the cut's own position.
    waveform.mouseDoubleClick (MouseEvents::at (waveform, onSecond, onSecond, 2));
    const auto between = juce::Point<float> (waveform.xOf (32000), y);
    waveform.mouseDoubleClick (MouseEvents::at (waveform, between, between, 2));

    // Dragged: the first cut to frame 2000.
    const auto from = juce::Point<float> (waveform.xOf (found[0]), y), to = juce::Point<float> (waveform.xOf (2000), y);
    waveform.mouseDown (MouseEvents::at (waveform, from, from, 1));
    // The second point stays where the button went down, as in a real drag, while the first moves
    // to the target.
    waveform.mouseDrag (MouseEvents::at (waveform, to, from, 1));
    waveform.mouseUp (MouseEvents::at (waveform, to, from, 1));

    const auto& edited = waveform.getCuts();
    ASSERT_EQ (edited.size(), 4u);
    // Expected through the waveform's own conversion, because a pixel can cover several frames and
    // 2000 need not come back exactly. The order is now: dragged cut, old third, added cut, old
    // fourth.
    EXPECT_EQ (edited[0], waveform.frameAt (to.x));
    EXPECT_EQ (edited[1], found[2]);
    EXPECT_EQ (edited[2], waveform.frameAt (between.x));
    EXPECT_EQ (edited[3], found[3]);
    EXPECT_EQ (summaryOf (view), "4 slices into slots 3 to 6");

    const auto beforeCancel = model().state();
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (waitForEditView());
    EXPECT_EQ (model().state(), beforeCancel);

    auto& again = openSlicing();
    // Cancelling dropped the hand edits, so the reopened view must show the first cut where it was
    // found; otherwise this drag would miss it.
    const auto firstAgain = juce::Point<float> (again.getWaveform().xOf (found[0]), y);
    again.getWaveform().mouseDown (MouseEvents::at (again.getWaveform(), firstAgain, firstAgain, 1));
    again.getWaveform().mouseDrag (MouseEvents::at (again.getWaveform(), to, firstAgain, 1));
    again.getWaveform().mouseUp (MouseEvents::at (again.getWaveform(), to, firstAgain, 1));
    // Copied before Return closes the view that holds the cuts.
    const auto sliced = again.getWaveform().getCuts();
    EXPECT_TRUE (again.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (waitForEditView());
    EXPECT_EQ (slotAt (slot).edits.startFrame, sliced[0]) << "Enter slices with the cut as dragged";
}

TEST_F (SliceView, AClickedSlicePlaysAsTheExportWritesIt)
{
    auto& view = openSlicing();
    auto& waveform = view.getWaveform();
    const auto& cuts = waveform.getCuts();
    ASSERT_EQ (cuts.size(), 4u);

    auto& preview = editor.getPreview().edit();
    // Halfway between the third and fourth cuts, far from both, so the press selects the slice
    // instead of grabbing a cut.
    const auto inThird = juce::Point<float> ((waveform.xOf (cuts[2]) + waveform.xOf (cuts[3])) / 2.0f, (float) waveform.getHeight() / 2.0f);
    waveform.mouseDown (MouseEvents::at (waveform, inThird, inThird, 1));
    waveform.mouseUp (MouseEvents::at (waveform, inThird, inThird, 1));
    // No rendering in progress could also mean that it has not begun, so the file must exist as
    // well.
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&preview] { return ! preview.isRendering() && preview.getFile().existsAsFile(); }, 30000));
    juce::MemoryBlock heard;
    // Read into memory before slicing, so the comparison no longer depends on the preview's file.
    ASSERT_TRUE (preview.getFile().loadFileAsData (heard));

    Widgets::find<juce::TextButton> (view, "slice").triggerClick();
    ASSERT_TRUE (waitForEditView());
    model().setBankNumber ("1");
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (editor, temp.getChildFile ("card")));

    juce::MemoryBlock written;
    // The third slice sits at index 2 + 2 = 4, which is folder 5 on the card. Whole files are
    // compared, header included.
    ASSERT_TRUE (temp.getChildFile ("card/Bank 1/5/Loop3.wav").loadFileAsData (written));
    EXPECT_TRUE (heard == written) << "the third slice fills slot 5";
}

TEST_F (SliceView, ASlicedSlotDrawsItsSliceAsWrittenAndNotTheHitAfterIt)
{
    Widgets::find<juce::TextButton> (openSlicing(), "slice").triggerClick();
    ASSERT_TRUE (waitForEditView());

    // The first slice ends where the second, louder hit begins: written, it
    // ends in its own faded tail, and so must its waveform.
    auto& sliced = Widgets::slotOf (editor, slot);
    // The slot's waveform is judged only once its rendered shape has arrived; an earlier snapshot
    // could show something else.
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&sliced] { return ! sliced.getPreview().getRenderedShape().empty(); }, 30000));
    const auto image = sliced.createComponentSnapshot (sliced.getLocalBounds(), true, 1.0f);
    using Slot = Vesk::SampleComponent;

    const auto drawnHeight = [&image] (int x)
    {
        auto height = 0;

        for (int y = Slot::waveformY; y < Slot::waveformY + Slot::waveformHeight; ++y)
            if (image.getPixelAt (x, y).getARGB() == TolvaColours::blue.getARGB())
                ++height;

        return height;
    };

    EXPECT_GT (drawnHeight (Slot::waveformX + 5), 4) << "the slice's own hit";

    // The last four columns would be tall if the drawing ran on into the second hit, which is
    // twice as loud as the first.
    for (int x = Slot::waveformX + Slot::waveformWidth - 4; x < Slot::waveformX + Slot::waveformWidth; ++x)
        EXPECT_LE (drawnHeight (x), 2) << "column " << x;
}
