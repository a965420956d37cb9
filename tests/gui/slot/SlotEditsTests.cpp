/*
 * Checks how the editor model keeps a slot's edits, its undo steps and its notices to listeners,
 * without any component on screen. The fixture places one loaded sample in slot 2, and the tests
 * change its edits in two ways: showSlotEdits for the moving values of a gesture, and setSlotEdits
 * for the value that becomes an undo step. Undo and redo are then compared with copies of the
 * model's state taken earlier.
 */
#include "gui/model/EditorModel.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Vesk::SampleEdits;

namespace
{
    /** Counts the model's notices of changed edits, per slot. */
    class EditNotices : private Vesk::EditorModel::Listener
    {
    public:
        // Counts only from its construction on, and unregisters itself when destroyed, so the
        // model must outlive it. The index a notice carries is used unchecked and must be below
        // numChannels.
        explicit EditNotices (Vesk::EditorModel& modelToWatch) : model (modelToWatch)   { model.addListener (this); }
        ~EditNotices() override                                                         { model.removeListener (this); }

        std::array<int, Vesk::ModuleFormat::numChannels> counts {};

    private:
        void slotEditsChanged (int index) override      { ++counts[(size_t) index]; }

        Vesk::EditorModel& model;
    };

    class SlotEdits : public testing::Test
    {
    protected:
        ScopedTempFolder temp;
        Vesk::EditorModel model;
        static constexpr int slot = 2;

        // The sample is one second long, 48000 frames at 48 kHz, so the frame numbers in the edits
        // below all lie inside it. If an assertion fails here, the test's body is not run.
        void SetUp() override
        {
            const auto file = temp.getChildFile ("tone.wav");
            TestFixtures::writeWav (file, TestFixtures::makeNoise (2, 48000, 0.5f, 7), 48000.0);
            auto loaded = Vesk::loadSample (file);
            ASSERT_TRUE (loaded.wasOk());
            model.placeLoadedSample (slot, loaded.sample);
            model.endPlacement();
        }

        const SampleEdits& edits() const    { return model.slot (slot).edits; }
    };

    // Each helper leaves the other fields at their defaults, so setting its result replaces the
    // whole set of edits: after withStart (1200), withEnd (24000) puts the start back to its
    // default.
    SampleEdits withStart (juce::int64 f)   { SampleEdits e; e.startFrame = f; return e; }
    SampleEdits withEnd (juce::int64 f)     { SampleEdits e; e.endFrame = f; return e; }
    SampleEdits withFadeIn (double ms)      { SampleEdits e; e.fadeInMs = ms; return e; }
    SampleEdits withFadeOut (double ms)     { SampleEdits e; e.fadeOutMs = ms; return e; }
    SampleEdits withGain (double db)        { SampleEdits e; e.gainDb = db; return e; }
    SampleEdits reversed()                  { SampleEdits e; e.reverse = true; return e; }

    SampleEdits allAtOnce()
    {
        SampleEdits e;
        e.startFrame = 100;
        e.endFrame = 30000;
        e.fadeInMs = 5.0;
        e.fadeOutMs = 40.0;
        e.gainDb = -6.0;
        e.reverse = true;
        return e;
    }

    // Neighbouring cases differ, so each one makes a step of its own, and the undo loop relies on
    // this order when it walks back.
    const std::pair<const char*, SampleEdits> editCases[] = {
        { "start",       withStart (1200) },
        { "end",         withEnd (24000) },
        { "fade in",     withFadeIn (10.0) },
        { "fade out",    withFadeOut (250.0) },
        { "gain",        withGain (-12.5) },
        { "reverse",     reversed() },
        { "all at once", allAtOnce() },
    };
}

TEST_F (SlotEdits, EachKindOfEditIsOneStepThatUndoAndRedoPutBack)
{
    for (const auto& [kind, wanted] : editCases)
    {
        SCOPED_TRACE (kind);
        // This is a copy, so later changes to the model do not reach it.
        const auto before = model.state();

        model.setSlotEdits (slot, wanted);
        EXPECT_EQ (edits(), wanted);

        ASSERT_TRUE (model.undo());
        EXPECT_TRUE (model.state() == before);

        ASSERT_TRUE (model.redo());
        EXPECT_EQ (edits(), wanted);
        // Edits leave the sample alone: the slot still holds the same one as before the step.
        EXPECT_EQ (model.slot (slot).sample, before.bank.slots[(size_t) slot].sample);

        // The next case starts from this one's edits: edits over edits undo one at a time.
    }

    // The body sees i from 6 down to 1 and compares with cases 5 down to 0, which takes six undos.
    // The seventh, after the loop, takes back the first case.
    for (auto i = std::size (editCases); i-- > 1;)
    {
        ASSERT_TRUE (model.undo());
        EXPECT_EQ (edits(), editCases[i - 1].second);
    }

    ASSERT_TRUE (model.undo());
    EXPECT_TRUE (edits().isIdentity());
}

TEST_F (SlotEdits, AGestureShownAsItGoesIsOneStepWhenItEnds)
{
    const auto before = model.state();

    for (juce::int64 start = 10; start <= 500; start += 10)
        model.showSlotEdits (slot, withStart (start));

    EXPECT_EQ (edits().startFrame, 500);
    // The end value 520 was never shown, so the step must take it from this call and not from the
    // last value shown, 500.
    model.setSlotEdits (slot, withStart (520));

    ASSERT_TRUE (model.undo());
    EXPECT_TRUE (model.state() == before) << "one undo takes back the whole drag";

    ASSERT_TRUE (model.redo());
    EXPECT_EQ (edits(), withStart (520));
    // Nothing is left to redo, so the 50 values shown left no steps behind.
    EXPECT_FALSE (model.redo());
}

TEST_F (SlotEdits, ListenersHearOfChangedEditsOnlyWhereTheyChanged)
{
    EditNotices notices (model);

    model.showSlotEdits (slot, withGain (3.0));
    model.setSlotEdits (slot, withGain (3.0));
    EXPECT_EQ (notices.counts[(size_t) slot], 1) << "the step of a gesture already shown changes nothing more";

    model.undo();
    model.redo();
    model.renameSlot (slot, "Other");
    model.clearSlot (5);

    // The three are the first show, the undo and the redo. Renaming the slot and clearing slot 5
    // add none.
    for (int i = 0; i < Vesk::ModuleFormat::numChannels; ++i)
        EXPECT_EQ (notices.counts[(size_t) i], i == slot ? 3 : 0) << "slot " << i;

    model.clearSlot (slot);
    EXPECT_EQ (notices.counts[(size_t) slot], 4) << "clearing a slot drops its edits";
}
