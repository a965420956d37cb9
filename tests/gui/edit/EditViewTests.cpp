/*
 * Works the edit window as a user does, by dragging markers, moving controls and pressing keys,
 * and checks the edits that reach the slot, the sound played and the picture drawn. One sample of
 * silence followed by a square wave is loaded into a slot, and the view is opened on it. Changes
 * go from the view into the editor's model as undo steps, and from there back to the readouts,
 * toggles and slot. The preview is held against files written by the export. A last test quits
 * while a render is being written, in a process of its own.
 */
#include "bank/card/BankExport.h"
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"

#include "EditorTestHelpers.h"
#include "ImageChecks.h"
#include "MouseEvents.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Vesk::EditWaveform;
using Vesk::SampleEdits;
using Vesk::SlotAction;
using EditorTestHelpers::waitUntilIdle;
using Handle = EditWaveform::Handle;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int numFrames = 44100, silentFrames = 22050, halfPeriod = 40;

    /** Half a second of digital silence, then a square wave whose half-periods
        start at the multiples of halfPeriod: its zero crossings are known. */
    juce::AudioBuffer<float> silenceThenSquare()
    {
        // The square starts inside half-period 551, at -0.6, since 22050 / 40 is 551.25; its first
        // change of sign comes at 552 * 40 = 22080.
        return TestFixtures::makeSignal (1, numFrames, [] (int, int frame)
        {
            return frame < silentFrames ? 0.0f : ((frame / halfPeriod) % 2 == 0 ? 0.6f : -0.6f);
        });
    }

    /** Drags from one point to another in steps, as a hand does. */
    void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
    {
        // Each event carries the point where the button went down, as real drag events do, so the
        // component can measure from there.
        component.mouseDown (MouseEvents::at (component, from, from));

        for (int step = 1; step <= 5; ++step)
            component.mouseDrag (MouseEvents::at (component, from + (to - from) * ((float) step / 5.0f), from));

        component.mouseUp (MouseEvents::at (component, to, from));
    }

    // Drawn at scale 1, so a pixel's position in the image is its position in the component.
    juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // The window with one sample in the third slot. The load goes through the same path as a
    // dropped file and leaves one undo step, on which the undo checks rest. temp is declared
    // before editor, so the folder outlives the window that uses it.
    class EditView : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
        static constexpr int slot = 2;

        // Loading runs in the background, so nothing may use the slot until the editor is idle and
        // the sample is there.
        void SetUp() override
        {
            const auto file = temp.getChildFile ("hit.wav");
            TestFixtures::writeWav (file, silenceThenSquare(), rate);
            editor.getLoads().placeFiles (slot, { file });
            ASSERT_TRUE (waitUntilIdle (editor));
            ASSERT_NE (model().slot (slot).sample, nullptr);
        }

        Vesk::EditorModel& model()                  { return editor.getModel(); }
        // Asks the model anew at each call, so a check after an undo sees the edits as they then
        // are.
        const SampleEdits& edits()                  { return model().slot (slot).edits; }
        const Vesk::LoadedSample& sample()          { return *model().slot (slot).sample; }

        // Goes through the slot's own edit action. With an empty slot no window opens, and the
        // throw fails the test before a null window is used.
        Vesk::EditView& openView()
        {
            editor.performSlotAction (slot, SlotAction::edit);

            if (editor.getEditWindow() == nullptr)
                throw Widgets::NotFound ("no edit window");

            return editor.getEditWindow()->getView();
        }

        EditWaveform& waveformOf (Vesk::EditView& view)     { return Widgets::find<EditWaveform> (view, "waveform"); }

        /** Undoes the one step that the action made: the slot is unedited again, and nothing more is there to undo but the load. */
        void expectOneStepBackToUnedited()
        {
            // Had the action made two steps, one undo would leave part of it in the edits. Had it
            // made none, this undo would take back the load and the slot would be empty. Both are
            // caught by the checks that follow.
            ASSERT_TRUE (model().undo());
            EXPECT_TRUE (edits().isIdentity());
            EXPECT_NE (model().slot (slot).sample, nullptr) << "the load is the step before";
        }
    };
}

TEST_F (EditView, OpensForALoadedSlotAsAResizableWindowLargerThanASlot)
{
    editor.performSlotAction (0, SlotAction::edit);
    EXPECT_EQ (editor.getEditWindow(), nullptr) << "an empty slot has nothing to edit";

    auto& view = openView();
    auto* window = editor.getEditWindow();
    // Slots count from 0 in the code and from 1 on screen, so index 2 is sample 3.
    EXPECT_EQ (window->getName(), "Edit sample 3");
    EXPECT_TRUE (window->isResizable());
    EXPECT_GT (view.getWidth(), Widgets::slotOf (editor, slot).getWidth());
    EXPECT_GT (view.getHeight(), Widgets::slotOf (editor, slot).getHeight());
    EXPECT_EQ (view.getSlotIndex(), slot);

    // The view goes with the sample it shows.
    editor.getLoads().clearSlot (slot);
    // The window may close only after clearSlot has returned, so the message loop runs until it
    // has.
    EXPECT_TRUE (TestFixtures::runMessageLoopUntil ([this] { return editor.getEditWindow() == nullptr; }));
}

TEST_F (EditView, DraggingAMarkerIsOneStepThatLandsOnAZeroCrossingWhileSnapping)
{
    struct Case
    {
        const char* name;
        Handle handle;
        bool snap;
    };

    const Case cases[] = {
        { "start, snapping", Handle::start, true },
        { "start, not snapping", Handle::start, false },
        { "end, snapping", Handle::end, true },
        { "end, not snapping", Handle::end, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& view = openView();
        auto& snap = Widgets::find<juce::ToggleButton> (view, "snap");
        // Holds in each round, also after one that switched it off: the view starts with snapping
        // on each time it is opened.
        EXPECT_TRUE (snap.getToggleState()) << "snapping is on at first";
        snap.setToggleState (c.snap, juce::sendNotificationSync);

        auto& waveform = waveformOf (view);
        // Half way down, well below the strip at the top where the fade handles take the mouse.
        const auto y = (float) waveform.getHeight() / 2.0f;
        const auto from = waveform.xOf (c.handle);
        // Frame 30013 lies 13 after the crossing at 750 * 40 = 30000 and 27 before the next, so
        // snapping has one clear answer.
        const auto to = (float) waveform.getWindow().xOf (30013.0);
        drag (waveform, { from, y }, { to, y });

        // Taken back from the point of the drop, which is a float and need not give exactly 30013
        // again.
        const auto dropped = std::llround (waveform.getWindow().frameAt (to));
        const auto expected = c.snap ? 30000 : dropped;
        // An end that was never set reads as -1 and fails the comparison.
        EXPECT_EQ (c.handle == Handle::start ? edits().startFrame : edits().endFrame.value_or (-1), expected);

        expectOneStepBackToUnedited();
    }
}

TEST_F (EditView, FadesAreDraggedFromTheMarkerWhereTheWrittenSoundBeginsOrEnds)
{
    // field names the member of SampleEdits that the drag should change, so one loop serves both
    // fades.
    struct Case
    {
        const char* name;
        bool reverse;
        Handle handle;
        double frameDroppedAt;
        double SampleEdits::* field;
        double expectedMs;
    };

    // 4410 frames at 44100 Hz are 100 ms.
    const Case cases[] = {
        { "fade-in from the start", false, Handle::fadeIn, 4410.0, &SampleEdits::fadeInMs, 100.0 },
        { "fade-out from the end", false, Handle::fadeOut, numFrames - 4410.0, &SampleEdits::fadeOutMs, 100.0 },
        { "reversed, fade-in from the end", true, Handle::fadeIn, numFrames - 8820.0, &SampleEdits::fadeInMs, 200.0 },
        { "reversed, fade-out from the start", true, Handle::fadeOut, 8820.0, &SampleEdits::fadeOutMs, 200.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleEdits reversed;
        // Reversed, the written sound begins at the end marker. Its fade-in is therefore dragged
        // leftwards from there: 8820 frames before the end are 200 ms.
        reversed.reverse = c.reverse;
        model().setSlotEdits (slot, reversed);

        auto& waveform = waveformOf (openView());
        // The middle of the strip of handles. With no fade yet, the fade's handle stands at the
        // same x as the marker, and only the height tells which one is grabbed.
        const auto top = (float) EditWaveform::handleSize / 2.0f;
        const auto from = waveform.xOf (c.handle);
        EXPECT_EQ (waveform.handleAt ({ from, top }), c.handle);
        EXPECT_NE (waveform.handleAt ({ from, (float) waveform.getHeight() / 2.0f }), c.handle) << "below the strip the marker is dragged";

        const auto to = (float) waveform.getWindow().xOf (c.frameDroppedAt);
        drag (waveform, { from, top }, { to, top });

        const auto dropped = waveform.getWindow().frameAt (to);
        // Only for the message of a failure: 100 ms at 44100 Hz are 4410 frames.
        const auto expectedFrames = c.expectedMs / 1000.0 * rate;
        // The tolerance is what the drop itself missed its frame by, turned into milliseconds, and
        // 0.1 ms more for rounding.
        EXPECT_NEAR (edits().*c.field, c.expectedMs, std::abs (dropped - c.frameDroppedAt) / rate * 1000.0 + 0.1);
        EXPECT_NEAR (waveform.xOf (c.handle), to, 1.0) << expectedFrames;
        EXPECT_EQ (edits().reverse, c.reverse);

        // The drag was one step if a single undo leaves just the reverse set at the top of the
        // round. The second undo takes that back too, for the next case.
        ASSERT_TRUE (model().undo());
        EXPECT_EQ (edits(), reversed);
        model().undo();
    }
}

TEST_F (EditView, EachControlMakesOneStepOfItsEdit)
{
    auto& view = openView();
    // Computed here by the same function at the default threshold, so the button's result can be
    // compared with it. The sound lasts to the end of the sample, so only the start moves.
    const auto trim = Vesk::findSilenceTrim (sample(), Vesk::defaultSilenceThresholdDb, model().conversion());
    ASSERT_TRUE (trim.has_value());

    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<bool (const SampleEdits&)> expected;
    };

    // Each check also looks at a field that the control must leave alone, which shows too that the
    // previous round was fully undone.
    const Case cases[] = {
        { "gain", [&] { Widgets::find<juce::Slider> (view, "gain").setValue (-6.5, juce::sendNotificationSync); },
          [] (const SampleEdits& e) { return e.gainDb == -6.5 && e.startFrame == 0; } },
        { "reverse", [&] { Widgets::find<juce::ToggleButton> (view, "reverse").setToggleState (true, juce::sendNotificationSync); },
          [] (const SampleEdits& e) { return e.reverse && e.gainDb == 0.0; } },
        { "trim silence at the default threshold", [&] { Widgets::find<juce::TextButton> (view, "trimSilence").triggerClick(); },
          [&] (const SampleEdits& e) { return e.startFrame == trim->startFrame && e.endFrame == std::nullopt && ! e.reverse; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.act();
        // triggerClick only posts the click, so the loop must run before the edit exists. The
        // slider and toggle notify at once, and for them the wait ends straight away.
        TestFixtures::runMessageLoopUntil ([&] { return ! edits().isIdentity(); });
        EXPECT_TRUE (c.expected (edits()));
        expectOneStepBackToUnedited();
    }

    EXPECT_EQ (trim->startFrame, silentFrames) << "the silence ends where the square starts";
    // The slider must show the threshold that the trim above was computed with by default.
    EXPECT_EQ (Widgets::find<juce::Slider> (view, "threshold").getValue(), -50.0);

    // Several fields at once, so that a reset which missed one, or took a step for each, would
    // show.
    SampleEdits everything;
    everything.startFrame = 100;
    everything.endFrame = 400;
    everything.gainDb = 3.0;
    everything.fadeInMs = 1.0;
    everything.reverse = true;
    model().setSlotEdits (slot, everything);
    Widgets::find<juce::TextButton> (view, "reset").triggerClick();
    TestFixtures::runMessageLoopUntil ([&] { return edits().isIdentity(); });
    EXPECT_TRUE (edits().isIdentity());
    ASSERT_TRUE (model().undo());
    EXPECT_EQ (edits(), everything) << "reset is one step";
}

TEST_F (EditView, TheEditorsKeysUndoAndRedoInTheView)
{
    auto& view = openView();
    SampleEdits reversed;
    reversed.reverse = true;
    model().setSlotEdits (slot, reversed);

    // The key is handed straight to the view, whose true says that it used it; the command key is
    // Ctrl on Linux and Windows.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (edits().isIdentity());
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (edits(), reversed);
    // Read with no message loop in between: the control follows the model directly.
    EXPECT_TRUE (Widgets::find<juce::ToggleButton> (view, "reverse").getToggleState()) << "the toggle follows";
}

TEST_F (EditView, TheReadoutsFollowTheEdits)
{
    auto& view = openView();
    SampleEdits cut;
    cut.startFrame = 4410;
    cut.endFrame = 26460;
    model().setSlotEdits (slot, cut);

    const auto text = [&] (const juce::String& id) { return Widgets::find<juce::Label> (view, id).getText(); };
    // 4410 / 44100 is 0.1 s and 26460 / 44100 is 0.6 s, which leaves 22050 frames, or 0.5 s.
    EXPECT_EQ (text ("startReadout"), "Start 0.100 s / 4410");
    EXPECT_EQ (text ("endReadout"), "End 0.600 s / 26460");
    EXPECT_EQ (text ("lengthReadout"), "Length 0.500 s / 22050 frames");
    // Only the ending is compared, the exact number of bytes for 22050 frames with the sample's
    // metadata.
    EXPECT_TRUE (text ("fileReadout").endsWith ("(" + juce::String (Vesk::moduleFileBytes (sample().metadata, 22050)) + " bytes)"))
        << text ("fileReadout");

    model().undo();
    EXPECT_EQ (text ("lengthReadout"), "Length 1.000 s / 44100 frames");
}

TEST_F (EditView, PlayPlaysTheEditedSoundAsTheExportWritesItAndLoops)
{
    SampleEdits edits;
    // 800 frames from the square wave, at the export's own rate, so exactly 800 are written and
    // the loop's length is known.
    edits.startFrame = 30000;
    edits.endFrame = 30800;
    edits.reverse = true;
    edits.fadeInMs = 5.0;
    edits.gainDb = -3.0;

    const auto exported = temp.getChildFile ("exported.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (sample(), edits, exported).written);
    const auto written = TestFixtures::readAudio (exported);
    ASSERT_EQ (written.getNumSamples(), 800);
    // 3 dB down, the square's 0.6 becomes about 0.42. The fade-in of 5 ms takes about 220 of the
    // 800 frames, so the rest reaches that level.
    ASSERT_GT (written.getMagnitude (0, 0, 800), 0.4f) << "the cut holds sound";

    Vesk::EditPreview preview;
    auto& transport = preview.getTransport();
    // Prepared at the file's own rate, so the transport gives the frames unchanged and they can be
    // compared one for one.
    transport.prepareToPlay (SlotTestHelpers::deviceBlock, rate);
    preview.setLooping (true);

    // Empty until the first render reports, so a callback that never came equals neither true nor
    // false.
    std::optional<bool> gainLimited;
    preview.onRendered = [&] (bool wasWritten, bool limited) { EXPECT_TRUE (wasWritten); gainLimited = limited; };
    // Rendering goes on in the background while play is called, so the request has to be kept
    // until the file is there.
    preview.render (model().slot (slot).sample, edits, {});
    preview.play();
    EXPECT_TRUE (preview.isPlaying()) << "asked to play while writing, it plays once written";
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return ! preview.isRendering(); }));
    EXPECT_EQ (gainLimited, false);
    EXPECT_EQ (TestFixtures::bytesOf (preview.getFile()), TestFixtures::bytesOf (exported));

    // Three blocks of 400 frames: the sound, then its start again.
    juce::AudioBuffer<float> heard (1, 1200);

    // The third block holds frames 800 to 1199, which are frames 0 to 399 of the sound again.
    for (int block = 0; block < 3; ++block)
        heard.copyFrom (0, block * 400, SlotTestHelpers::pullBlock (transport, 400), 0, 0, 400);

    // The modulo folds the second pass onto the first. The stride of 37 shares no factor with 800,
    // so the two passes look at different frames.
    for (int i = 0; i < 1200; i += 37)
        ASSERT_FLOAT_EQ (heard.getSample (0, i), written.getSample (0, i % 800)) << "frame " << i;

    // Changes faster than they are written: the last one plays, told of its limited gain, without a stop.
    for (const auto gainDb : { 1.0, 2.0, 12.0 })
    {
        // Only the last gain is too much: 12 dB make about 2.4 of 0.6, past full scale, while 2 dB
        // make about 0.76. A limited gain thus tells that the last render was the one reported.
        edits.gainDb = gainDb;
        preview.render (model().slot (slot).sample, edits, {});
    }

    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return ! preview.isRendering(); }));
    EXPECT_EQ (gainLimited, true);
    EXPECT_TRUE (transport.isPlaying());
    // edits still holds the 12 dB from the loop, so the reference is written again for the last
    // render.
    ASSERT_TRUE (Vesk::writeSampleFile (sample(), edits, exported).written);
    EXPECT_EQ (TestFixtures::bytesOf (preview.getFile()), TestFixtures::bytesOf (exported));

    preview.stop();
    EXPECT_FALSE (preview.isPlaying());
    transport.releaseResources();
}

TEST_F (EditView, TheSlotDrawsWhatTheExportWritesAndMarksItEdited)
{
    auto& slotView = Widgets::slotOf (editor, slot);
    // The waveform is drawn from a thumbnail that loads in the background; a picture taken before
    // that could show part of the sound.
    ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return slotView.getPreview().getThumbnail().isFullyLoaded(); }));

    /** How many of the waveform's columns in its left and right quarters show sound. */
    const auto soundIn = [&] (const juce::Image& image, bool leftQuarter)
    {
        const auto quarter = Vesk::SampleComponent::waveformWidth / 4;
        // The left quarter starts 2 pixels in and both are 2 columns short, which keeps the count
        // off the waveform's outer edges.
        const auto first = Vesk::SampleComponent::waveformX + (leftQuarter ? 2 : 3 * quarter);
        auto columns = 0;

        for (int x = first; x < first + quarter - 2; ++x)
        {
            auto blue = 0;

            // A column counts as sound when more than 10 of its pixels have exactly the waveform's
            // colour, so a thin line through silence does not.
            for (int y = Vesk::SampleComponent::waveformY; y < Vesk::SampleComponent::waveformY + Vesk::SampleComponent::waveformHeight; ++y)
                blue += image.getPixelAt (x, y) == TolvaColours::blue ? 1 : 0;

            columns += blue > 10 ? 1 : 0;
        }

        // The number of columns looked at goes along, so callers can ask for all of them without
        // knowing the width.
        return std::make_pair (columns, quarter - 2);
    };

    const auto unedited = render (slotView);
    EXPECT_FALSE (slotView.isShowingEdits());
    EXPECT_EQ (soundIn (unedited, true).first, 0) << "silence first";
    EXPECT_EQ (soundIn (unedited, false).first, soundIn (unedited, false).second);

    SampleEdits reversed;
    reversed.reverse = true;
    SampleEdits secondHalf;
    secondHalf.startFrame = silentFrames;
    SampleEdits quiet;
    // 40 dB down is a hundredth: 0.6 becomes 0.006, too low to pass the 10 pixels.
    quiet.gainDb = -40.0;

    struct Case
    {
        const char* name;
        SampleEdits edits;
        bool soundLeft, soundRight;
    };

    const Case cases[] = {
        { "reversed: the sound first", reversed, true, false },
        { "cut to the sound: sound throughout", secondHalf, true, true },
        { "40 dB down: too low to fill a column", quiet, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Shown as edited at once, while the picture needs the rendered edits and is taken only
        // after the wait below.
        model().setSlotEdits (slot, c.edits);
        EXPECT_TRUE (slotView.isShowingEdits());
        ASSERT_TRUE (TestFixtures::runMessageLoopUntil ([&] { return ! slotView.getPreview().isRenderingEdits(); }));
        // Called by hand, so the slot takes up the new state now and the picture does not depend
        // on when its timer next fires.
        slotView.timerCallback();
        const auto image = render (slotView);

        for (const auto left : { true, false })
        {
            const auto [columns, all] = soundIn (image, left);
            EXPECT_EQ (columns, (left ? c.soundLeft : c.soundRight) ? all : 0) << (left ? "left" : "right");
        }

        model().undo();
    }

    // The last undo is taken up in the same way before the picture is compared.
    slotView.timerCallback();
    EXPECT_FALSE (slotView.isShowingEdits());
    EXPECT_TRUE (ImageChecks::samePixels (render (slotView), unedited)) << "undone, the slot looks as before";
}

namespace
{
    /** Asks for a render once the program has begun to quit, as when the
        window closes while a slot's edits are being written, and exits with
        the number of rendered files left in a temporary folder of its own. */
    [[noreturn]] void renderWhileQuitting (const std::shared_ptr<const Vesk::LoadedSample>& sample)
    {
        // Worked out before TMPDIR changes, as the variable decides where JUCE's temporary
        // directory is.
        const auto temporaries = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quitting");
        temporaries.createDirectory();
        setenv ("TMPDIR", temporaries.getFullPathName().toRawUTF8(), 1);

        // Stopped before the render is asked for, so the message that tells of its end finds no
        // loop to deliver it.
        juce::MessageManager::getInstance()->stopDispatchLoop();

        const auto numRenders = [&temporaries] { return temporaries.getNumberOfChildFiles (juce::File::findFiles, "*.tolva-edit.wav"); };

        {
            // The block ends the renderer's life before the files are counted. Inside it, the wait
            // for a first file matters: a render not yet begun would simply be dropped, and the
            // count of 0 would prove nothing.
            Vesk::EditRenderer renderer;
            SampleEdits quieter;
            quieter.gainDb = -6.0;
            renderer.render (sample, quieter, {});

            // Going, the renderer drops renders not yet begun, and waits for the one being written.
            for (auto waited = 0; numRenders() == 0 && waited < 5000; waited += 5)
                juce::Thread::sleep (5);
        }

        // Leaves at once, without static destructors or exit handlers, which would otherwise run
        // in a half-quit copy of the test program. The exit code is the number of files left, so 0
        // is success.
        std::_Exit (numRenders());
    }
}

// The quitting runs in a child process through EXPECT_EXIT, so neither the stopped message loop,
// the changed TMPDIR nor the exit reaches the other tests. The sample is loaded beforehand, in the
// parent.
TEST (EditRendererQuitting, ARenderWrittenAsTheProgramQuitsLeavesNoFileBehind)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("hit.wav");
    TestFixtures::writeWav (file, silenceThenSquare(), rate);
    const auto loaded = Vesk::loadSample (file);
    ASSERT_TRUE (loaded.wasOk());

    // Its message to the window is never delivered: the render must not outlive it.
    EXPECT_EXIT (renderWhileQuitting (loaded.sample), testing::ExitedWithCode (0), "");
}
