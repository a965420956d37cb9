/*
 * Checks how a slot loads files off the message thread and when it asks to be repainted. The tests
 * drive the slot's timer callback by hand and count the repaints it asks for: none while nothing
 * changes, one for each visible change, and one per tick while it plays or loads. Loads run on
 * threads of their own and deliver their result through the message loop, so a test has to run
 * that loop before it looks at the outcome. The last two tests cover loads that are overtaken by a
 * newer one or outlive their editor.
 */
#include "gui/look/TolvaColours.h"
#include "gui/slot/SampleComponent.h"

#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using Vesk::SampleComponent;
using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    // At the 40 ms timer interval that the paint tests expect, 25 ticks stand for one second.
    constexpr int ticks = 25;

    /** Ticks the slot's timer by hand, the slot's own timer stopped so that
        only these ticks count. */
    int repaintsOver (SampleComponent& slot, int numTicks)
    {
        slot.stopTimer();
        const auto before = slot.getNumRepaintsAsked();

        for (int i = 0; i < numTicks; ++i)
            slot.timerCallback();

        return slot.getNumRepaintsAsked() - before;
    }

    class SlotBackgroundLoad : public testing::Test
    {
    protected:
        ScopedTempFolder temp;

        juce::File writeTone (const juce::String& name, int numFrames, double rate = 44100.0)
        {
            const auto file = temp.getChildFile (name);
            writeWav (file, makeSine (2, numFrames, rate, 441.0, 0.5f), rate, 24);
            return file;
        }
    };
}

TEST_F (SlotBackgroundLoad, AnIdleSlotAsksForNoRepaintOnceItsChangesAreShown)
{
    SlotTestHelpers::SlotInEditor emptyInEditor;
    auto& empty = emptyInEditor.slot;
    EXPECT_EQ (repaintsOver (empty, ticks), 0);

    SlotTestHelpers::SlotInEditor loadedInEditor;
    auto& loaded = loadedInEditor.slot;
    const auto repaintsBeforeLoad = loaded.getNumRepaintsAsked();
    ASSERT_TRUE (loadAndWait (loaded, writeTone ("tone.wav", 4410)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loaded.getPreview().getThumbnail().isFullyLoaded(); }, 5000));

    // The slot's own timer may show the new sample while the test waits for it.
    EXPECT_LE (repaintsOver (loaded, 1), 1);
    // Counted from before the load, because the repaint may have come from the slot's own timer or
    // from the tick just above.
    EXPECT_GT (loaded.getNumRepaintsAsked(), repaintsBeforeLoad) << "the new sample is shown";
    EXPECT_EQ (repaintsOver (loaded, ticks), 0);
    EXPECT_FALSE (loaded.isTimerRunning()) << "an idle slot wakes nobody";

    loaded.fileDragEnter (juce::StringArray (temp.getChildFile ("other.wav").getFullPathName()), 0, 0);
    // The first tick finds the changed outline and asks for a repaint; the other 24 find nothing
    // new, so the total is 1 and not 25.
    EXPECT_EQ (repaintsOver (loaded, ticks), 1) << "the outline turned black";
    loaded.fileDragExit ({});
    EXPECT_EQ (repaintsOver (loaded, ticks), 1) << "the outline turned back";
}

TEST_F (SlotBackgroundLoad, APlayingSlotRepaintsOnEveryTickAndOnceMoreWhenItStops)
{
    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    ASSERT_TRUE (loadAndWait (slot, writeTone ("tone.wav", 44100)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot.getPreview().getThumbnail().isFullyLoaded(); }, 5000));
    // Uses up the repaint still owed to the load, so that the counts below come from playing
    // alone.
    repaintsOver (slot, 1);
    slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);

    playButtonOf (slot).onClick();
    ASSERT_TRUE (slot.getPreview().getTransport().isPlaying());
    // The test pulls no blocks, so the position stands still; the slot asks on every tick because
    // it plays, not because the line has moved.
    EXPECT_EQ (repaintsOver (slot, ticks), ticks);

    // The slot's own timer may show the stop while the test waits for it.
    const auto repaintsBeforeStop = slot.getNumRepaintsAsked();
    playButtonOf (slot).onClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Stopped; }));
    EXPECT_LE (repaintsOver (slot, ticks), 1);
    EXPECT_GT (slot.getNumRepaintsAsked(), repaintsBeforeStop) << "the play line goes back to the start";
    EXPECT_EQ (repaintsOver (slot, ticks), 0);
    EXPECT_FALSE (slot.isTimerRunning()) << "a stopped slot wakes nobody";

    slot.getPreview().getTransport().releaseResources();
}

TEST_F (SlotBackgroundLoad, ALoadingSlotShowsItsProgressAndRepaintsOnEveryTick)
{
    // Long enough that its scan is still running while the ticks are counted.
    const auto longFile = writeTone ("long.wav", 96000 * 60, 96000.0);
    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    slot.setSize (254, 154);
    // Taken before the load as the reference: the pixel compared below must differ from the one
    // the empty slot shows at the same place.
    const auto emptyImage = slot.createComponentSnapshot (slot.getLocalBounds());

    slot.onFilesChosen ({ longFile });
    ASSERT_TRUE (slot.isLoading());
    EXPECT_EQ (repaintsOver (slot, ticks), ticks);

    // The bar's outline stands where "Empty" was written.
    const auto image = slot.createComponentSnapshot (slot.getLocalBounds());
    const auto barLeft = image.getPixelAt (SampleComponent::waveformX + 20, SampleComponent::waveformY + 30);
    // Only a difference is asked for, so the test does not depend on the bar's colour.
    EXPECT_NE (barLeft, emptyImage.getPixelAt (SampleComponent::waveformX + 20, SampleComponent::waveformY + 30));

    playButtonOf (slot).onClick();
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying()) << "play does nothing while loading";

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! slot.isLoading(); }, 60000));
    ASSERT_NE (slot.getPreview().getSample(), nullptr);
    EXPECT_EQ (slot.getPreview().getSample()->lengthInFrames, 96000 * 60);
}

TEST_F (SlotBackgroundLoad, ASecondLoadReplacesTheFirstWhoseResultNeverLands)
{
    // The first file takes longer to scan, so its result comes after the second's.
    const auto slow = writeTone ("slow.wav", 96000 * 20, 96000.0);
    const auto quick = writeTone ("quick.wav", 441);
    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    juce::StringArray landed;
    // Declared after the editor and so destroyed before it, while the model it was given still
    // exists.
    const SlotChanges watch (slotInEditor.editor.getModel(), [&] (int index)
    {
        landed.add (slotInEditor.editor.getModel().slot (index).sample->file.getFileName());
    });

    slot.onFilesChosen ({ slow });
    ASSERT_TRUE (loadAndWait (slot, quick));

    // Give the first load every chance to land.
    ASSERT_TRUE (waitForLoadThreadsToSettle());

    // Joining the names checks number and order at once: a late first result would give
    // "quick.wav,slow.wav".
    EXPECT_EQ (landed.joinIntoString (","), "quick.wav");
    EXPECT_EQ (slot.getPreview().getSample()->file, quick);
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "quick");
}

TEST_F (SlotBackgroundLoad, ALoadOutlivingItsEditorLeavesNoTrace)
{
    const auto file = writeTone ("tone.wav", 96000 * 20, 96000.0);
    auto numDestroyedWhileLoading = 0;

    // Destroyed at different moments of the load, at its end too.
    for (int i = 0; i < 6; ++i)
    {
        auto inEditor = std::make_unique<SlotInEditor>();
        auto loadedCalls = 0;
        auto watch = std::make_unique<SlotChanges> (inEditor->editor.getModel(), [&] (int) { ++loadedCalls; });
        inEditor->slot.onFilesChosen ({ file });
        // The condition never holds, so this runs the message loop for the whole time: 0, 10, 20
        // and so on up to 50 ms, which ends each round at another point of the load.
        runMessageLoopUntil ([] { return false; }, 10 * i);

        numDestroyedWhileLoading += inEditor->slot.isLoading() ? 1 : 0;
        const auto callsBeforeDestruction = loadedCalls;
        // The watch was given the editor's model, so it has to go before the editor does.
        watch.reset();
        inEditor.reset();

        // Waiting inside the loop lets the orphaned load end before the next round starts its own.
        ASSERT_TRUE (waitForLoadThreadsToSettle());
        EXPECT_EQ (loadedCalls, callsBeforeDestruction);
    }

    // If every load had finished before its editor went, the rounds would have shown nothing about
    // outliving it.
    EXPECT_GT (numDestroyedWhileLoading, 0);
}
