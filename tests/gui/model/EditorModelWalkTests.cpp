/*
 * Random actions run against Vesk::EditorModel and, in step, against a plain-value reference, and
 * the two are compared as they go. WalkFixtures writes the sound files and bank folders once; a
 * Walk then draws its choices from one seeded generator, so the order of draws decides what a seed
 * does. Actions pass through Walk::act(), which runs one on both sides, compares state and undo
 * availability, and at intervals compares what the two banks export. An episode closes with a step
 * that is sure to change the bank, then is undone to its start and redone to its end. The first
 * disagreement ends the walk, as both sides would have drifted apart from there.
 */
#include "bank/card/BankLayout.h"
#include "bank/sample/Placement.h"
#include "gui/model/EditorModel.h"

#include "BankNumberCases.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

using TestFixtures::ScopedTempFolder;
using Vesk::EditorState;
using Vesk::NameSource;

/* A seeded random walk of user actions over the editor's model, checked after
   every action against a reference editor that the test keeps by the rules
   alone. A failure names its seed: TOLVA_WALK_SEED=<seed> walks it again. */
namespace
{
    constexpr juce::int64 defaultSeed = 20240611;

    /** Seeds that once made the walk fail, walked on every run.
        - defaultSeed: undoing a slot's rename left its default name as the
          user's, when the name's editor had opened on it before the rename. */
    const juce::int64 regressionSeeds[] = { defaultSeed };

    // A floor, not an exact count: the random actions stop here, but the episode's closing step
    // and its undos and redos still run, so a full walk ends at or above it.
    constexpr int actionsPerWalk = 10000;

    /** Below the history's depth, so that every step of an episode can still be undone. */
    constexpr int maxStepsPerEpisode = 40;
    // An episode makes at most 39 random steps and one closing step, 40 in all. If the history
    // were shallower, its first steps would be dropped before the episode could be undone to its
    // start.
    static_assert (maxStepsPerEpisode < Vesk::BankHistory::depth);

    /** Exports convert every sample: often enough to meet many banks, seldom enough to stay quick. */
    constexpr int actionsBetweenExports = 50;

    constexpr int numSlots = Vesk::ModuleFormat::numChannels;

    // The regression seeds are walked whatever the environment says. A seed from TOLVA_WALK_SEED
    // goes in front of them, so that its failure is the first to show, and is not added when it is
    // already listed.
    std::vector<juce::int64> seedsToWalk()
    {
        std::vector<juce::int64> seeds (std::begin (regressionSeeds), std::end (regressionSeeds));

        if (const auto* text = std::getenv ("TOLVA_WALK_SEED"))
        {
            // Text that does not start with a number reads as 0, and seed 0 is then walked.
            const auto seed = juce::String (text).getLargeIntValue();

            if (std::find (seeds.begin(), seeds.end(), seed) == seeds.end())
                seeds.insert (seeds.begin(), seed);
        }

        return seeds;
    }

    // Slots are indexed from 0 and shown from 1, so index 0 is "Chan 1". The model must give its
    // slots the same default names, or the first comparison fails.
    juce::String channelName (int index)    { return "Chan " + juce::String (index + 1); }

    //==============================================================================
    /** The editor as the rules describe it, in plain values. */
    struct ReferenceSlot
    {
        // The reference takes the pointer that the model was handed, not a second load of the
        // file.
        std::shared_ptr<const Vesk::LoadedSample> sample;
        juce::String name;
        // While this is standard, the name belongs to the channel: a swap writes it anew for the
        // slot's new place, and a claim turns it into the user's.
        NameSource source = NameSource::standard;
    };

    struct ReferenceEditor
    {
        ReferenceEditor()
        {
            for (int i = 0; i < numSlots; ++i)
                slots[(size_t) i].name = channelName (i);
        }

        std::array<ReferenceSlot, numSlots> slots;
        // The number and name here must be those of a fresh EditorModel, since nothing sets them
        // before the first comparison.
        juce::String number { "1" };
        juce::String name { "BankName" };

        /** What an export writes: everything but where the names came from. */
        Vesk::Bank bank() const
        {
            Vesk::Bank bank;

            for (size_t i = 0; i < slots.size(); ++i)
                bank.slots[i] = { slots[i].sample, slots[i].name };

            bank.numberText = number;
            bank.name = name;
            return bank;
        }

        // Adds the name sources that bank() leaves out, so that a comparison also catches a name
        // that is right but credited to the wrong source.
        EditorState state() const
        {
            EditorState state;
            state.bank = bank();

            for (size_t i = 0; i < slots.size(); ++i)
                state.nameSources[i] = slots[i].source;

            return state;
        }
    };

    /** The slots that files placed on first go to: that one, then the following
        slots without a sample, one per file while slots last. */
    std::vector<int> placementTargets (const ReferenceEditor& editor, int first, int numFiles)
    {
        // The first slot is a target even when it holds a sample, which the file then replaces.
        // With three files dropped on index 2 while index 3 is filled, the targets are 2, 4 and 5.
        // The search does not wrap around, so near the last slot there can be fewer targets than
        // files.
        std::vector<int> targets { first };

        for (int i = first + 1; i < numSlots && (int) targets.size() < numFiles; ++i)
            if (editor.slots[(size_t) i].sample == nullptr)
                targets.push_back (i);

        return targets;
    }

    // Sample, name and source travel together, then default names are put right. If slot 1 holds
    // "Kick" from a file and slot 3 is empty as "Chan 3", slot 3 ends up with "Kick" and slot 1
    // first receives "Chan 3", which becomes "Chan 1". Swapping a slot with itself, or two empty
    // slots with default names, leaves the bank as it was and so makes no step.
    void swapReferenceSlots (ReferenceEditor& editor, int a, int b)
    {
        std::swap (editor.slots[(size_t) a], editor.slots[(size_t) b]);

        // A default name is the channel's, not the sample's.
        for (auto index : { a, b })
            if (editor.slots[(size_t) index].source == NameSource::standard)
                editor.slots[(size_t) index].name = channelName (index);
    }

    // The slots are replaced as a whole: one that the folder leaves empty loses its sample and
    // goes back to its default name, whatever name the read bank has for it.
    void openReferenceBank (ReferenceEditor& editor, const Vesk::BankReadResult& read)
    {
        for (size_t i = 0; i < editor.slots.size(); ++i)
        {
            const auto& readSlot = read.bank.slots[i];

            if (readSlot.sample != nullptr)
                editor.slots[i] = { readSlot.sample, readSlot.name, NameSource::bank };
            else
                editor.slots[i] = { nullptr, channelName ((int) i), NameSource::standard };
        }

        // A number or name that the folder does not give leaves the editor's own in place, so
        // opening a bank known by its number only keeps the bank name typed before.
        if (read.hasNumber)
            editor.number = read.bank.numberText;

        if (read.hasName)
            editor.name = read.bank.name;
    }

    //==============================================================================
    /** The undo history as its rules describe it: a change to the bank is a
        step that holds the editor before and after it; a change of where
        names came from alone makes no step and goes with the next one; the
        oldest steps go beyond the depth. */
    class ReferenceHistory
    {
    public:
        const ReferenceEditor& editor() const   { return current; }

        // Applies the edit at once and then decides by the bank alone whether it was a step. When
        // only name sources changed, the edit stays in current while held keeps the old sources,
        // so the next real step has the old sources as its "before". Claiming a slot's name and
        // then renaming the bank is thus one step, and undoing it takes back the claim too. The
        // early return also leaves steps that can be redone in place.
        void change (const std::function<void (ReferenceEditor&)>& edit)
        {
            edit (current);

            if (current.bank() == held.bank())
                return;

            // A new step cuts off those that were undone, after which they can no longer be
            // redone.
            steps.resize (position);
            // Must come before held is overwritten, as held still has the editor from before the
            // edit.
            steps.push_back ({ held, current });
            held = current;

            if ((int) steps.size() > Vesk::BankHistory::depth)
            {
                steps.erase (steps.begin());
                // Keeps the step counts steady when the front of the list goes: with 2 dropped and
                // 3 kept, stepsMade() is 5, as it would be had none been dropped. Walk relies on
                // this when it compares counts taken at different times.
                ++dropped;
            }

            position = steps.size();
        }

        bool undo()
        {
            if (position == 0)
                return false;

            // position counts the steps that are done, so the one to undo sits just before it, and
            // the one to redo sits at it.
            putBack (steps[--position].before);
            return true;
        }

        bool redo()
        {
            if (position == steps.size())
                return false;

            putBack (steps[position++].after);
            return true;
        }

        bool canUndo() const        { return position > 0; }
        bool canRedo() const        { return position < steps.size(); }

        /** Counts every step ever made, those dropped included. */
        int stepsMade() const       { return dropped + (int) steps.size(); }

        /** The step that undo would take back, counted as stepsMade() counts. */
        int stepsDone() const       { return dropped + (int) position; }

    private:
        // Whole editors rather than differences, so that undoing needs no inverse of the edit that
        // could itself be wrong.
        struct Step
        {
            ReferenceEditor before, after;
        };

        // held is the editor as of the last step made or put back. Between changes the two can
        // differ in name sources only, never in the bank.
        ReferenceEditor current, held;
        std::vector<Step> steps;
        // From 0 to steps.size(): steps before it are done, those from it on are undone and can be
        // redone.
        size_t position = 0;
        int dropped = 0;

        // Both must be set. With held left behind, the next change would be measured against the
        // wrong bank and would record a wrong "before".
        void putBack (const ReferenceEditor& editor)
        {
            current = editor;
            held = editor;
        }
    };

    //==============================================================================
    juce::String describeSource (NameSource source)
    {
        switch (source)
        {
            case NameSource::standard:  return "standard";
            case NameSource::file:      return "file";
            case NameSource::user:      return "user";
            case NameSource::bank:      return "bank";
        }

        return "?";
    }

    // Numbers the slots from 1, as the action descriptions do, and shows "-" for a slot without a
    // sample. It starts with a line break so that it can follow any heading in a failure message.
    juce::String describe (const EditorState& state)
    {
        juce::String text;

        for (size_t i = 0; i < state.bank.slots.size(); ++i)
        {
            const auto& slot = state.bank.slots[i];
            text << "\n  " << (int) i + 1 << ": "
                 << (slot.sample != nullptr ? slot.sample->file.getFileName() : juce::String ("-"))
                 << " \"" << slot.name << "\" " << describeSource (state.nameSources[i]);
        }

        return text << "\n  number \"" << state.bank.numberText << "\", name \"" << state.bank.name << "\"";
    }

    //==============================================================================
    /** A file that may be placed on a slot, and whether loading refuses it. */
    struct PoolFile
    {
        juce::File file;
        bool refused = false;
    };

    /** Everything the walks load and open, made once. */
    struct WalkFixtures
    {
        ScopedTempFolder temp;
        std::vector<PoolFile> pool;

        /** Bank folders, and last a folder that holds no bank. */
        std::vector<juce::File> folders;

        WalkFixtures()
        {
            // The pool comes first, since the banks are filled with samples loaded from it.
            writePool();
            writeBankFolders();
        }

        juce::File writeWav (const juce::String& name, int numChannels, int numFrames, double rate, int bits, int seed)
        {
            const auto file = temp.getChildFile ("pool/" + name);
            TestFixtures::writeWav (file, TestFixtures::makeNoise (numChannels, numFrames, 0.6f, seed), rate, bits);
            return file;
        }

        juce::File writeAiff (const juce::String& name, int numChannels, int numFrames, double rate, int bits, int seed)
        {
            const auto file = temp.getChildFile ("pool/" + name);
            TestFixtures::writeAiff (file, TestFixtures::makeNoise (numChannels, numFrames, 0.4f, seed), rate, bits);
            return file;
        }

        // Failures in these helpers are noted with EXPECT, because ASSERT cannot be used in a
        // function that returns a value. The test looks for them before it starts to walk.
        juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = temp.getChildFile ("pool/" + name);
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        void writePool()
        {
            EXPECT_TRUE (temp.getChildFile ("pool").createDirectory().wasOk());

            const auto kick = writeWav ("Kick.wav", 1, 300, 48000.0, 16, 1);
            const auto text = juce::String ("not a sound at all\n");

            // writeBankFolders() picks entries 0 to 3 by index, so these must keep their places.
            // The first five differ in format, rate, bit depth and length; the last three must be
            // refused: no bytes, plain text, and a WAV cut at 20 bytes, which is the 12-byte RIFF
            // header and one 8-byte chunk header with no chunk content after it.
            pool = {
                { kick, false },
                { writeAiff ("Snare.Top.aif", 2, 500, 44100.0, 24, 2), false },
                { writeWav ("hat.wav", 1, 150, 22050.0, 8, 3), false },
                { writeWav ("LongPadSound.wav", 2, 700, 96000.0, 32, 4), false },
                { writeAiff (".hidden.aiff", 1, 100, 8000.0, 16, 5), false },
                { writeBytes ("empty.wav", {}), true },
                { writeBytes ("notes.wav", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())), true },
                { writeBytes ("cut.wav", juce::MemoryBlock (TestFixtures::bytesOf (kick).getData(), 20)), true },
            };

            // Checks the refused flags against the loader itself, so that a wrong flag shows up
            // here and not as a puzzling failure in the middle of a walk.
            for (const auto& entry : pool)
                EXPECT_EQ (Vesk::loadSample (entry.file).wasOk(), ! entry.refused) << entry.file.getFileName();
        }

        /** A bank as the program exports it, its slots (channel, pool file, name) filled. */
        juce::File writeBank (const juce::String& cardName, int number, const juce::String& bankName,
                               std::initializer_list<std::tuple<int, size_t, const char*>> filledSlots)
        {
            Vesk::Bank bank;
            bank.numberText = juce::String (number);
            bank.name = bankName;

            for (const auto& [channel, poolIndex, name] : filledSlots)
            {
                bank.channel (channel).sample = Vesk::loadSample (pool[poolIndex].file).sample;
                bank.channel (channel).name = name;
            }

            const auto card = temp.getChildFile (cardName);
            EXPECT_TRUE (Vesk::exportBank (bank, card).wasOk());
            return Vesk::BankLayout::bankFolder (card, number);
        }

        juce::File renamed (const juce::File& folder, const juce::String& newName)
        {
            // A juce::File is only a path and does not follow the move, so callers must go on with
            // the returned one.
            const auto target = folder.getSiblingFile (newName);
            EXPECT_TRUE (folder.moveFileTo (target));
            return target;
        }

        void writeBankFolders()
        {
            // Number and name, number only ("Bank 07" opens as 7), name only.
            const auto full = writeBank ("cardA", 12, "Kit", { { 1, 0, "kick" }, { 3, 1, "snare" }, { 6, 3, "pad" } });

            const auto numbered = writeBank ("cardB", 7, "Gone", { { 2, 2, "hat" }, { 8, 0, "low" } });
            // The bank name "Gone" goes with the info file, which leaves the number in the
            // folder's name as the one thing to read.
            EXPECT_TRUE (Vesk::BankLayout::infoFile (numbered).deleteFile());

            const auto named = writeBank ("cardC", 3, "Loose", { { 1, 3, "pad" }, { 4, 1, "snare" }, { 5, 2, "hat" } });

            const auto noBank = temp.getChildFile ("cardD/Nothing");
            EXPECT_TRUE (noBank.createDirectory().wasOk());
            EXPECT_TRUE (noBank.getChildFile ("readme.txt").replaceWithText ("no bank here"));

            // The folder without a bank must stay last, as openBank() tells it by its place.
            // Renaming "Loose" takes the number out of its folder name, while its info file stays.
            folders = { full, renamed (numbered, "Bank 07"), renamed (named, "Loose kit"), noBank };
        }
    };

    //==============================================================================
    /** One walk of a seed: random actions on a model and on the reference,
        in episodes that end by undoing and redoing all of their steps. */
    class Walk
    {
    public:
        // Keeps a reference to the fixtures, which must outlive the walk.
        Walk (const WalkFixtures& f, juce::int64 seed, const juce::File& exports)
            : fixtures (f), random (seed), exportFolder (exports)
        {
        }

        /** Walks episodes until actionsPerWalk actions are done; false when one broke a rule. */
        bool run()
        {
            while (actionsDone < actionsPerWalk)
                if (! walkEpisode())
                    return false;

            return true;
        }

        int actions() const     { return actionsDone; }

    private:
        const WalkFixtures& fixtures;
        juce::Random random;
        const juce::File exportFolder;

        // Model and reference start fresh with each Walk, so a seed's outcome does not depend on
        // the seeds walked before it.
        Vesk::EditorModel model;
        ReferenceHistory reference;
        int actionsDone = 0;
        int episodesDone = 0;

        /** The first step of the episode under way, as stepsDone() counts it. */
        int episodeStart = 0;

        //==============================================================================
        bool walkEpisode()
        {
            // This state must be one the history can return to. It is, because a walk starts on a
            // fresh model and a later episode starts where the one before was redone to its end,
            // with no unrecorded change of name sources.
            const auto start = model.state();
            const auto firstStep = reference.stepsMade();
            // From 1 to 39, which leaves room for the closing step within maxStepsPerEpisode.
            const auto stepsWanted = 1 + random.nextInt (maxStepsPerEpisode - 1);
            episodeStart = reference.stepsDone();

            // Counts steps, not actions, as many actions change nothing in the bank. The
            // difference can also shrink, when a change after some undos cuts off the undone
            // steps; the limit on actions ends the loop in any case.
            while (reference.stepsMade() - firstStep < stepsWanted && actionsDone < actionsPerWalk)
                if (! act (randomAction()))
                    return false;

            // A change of where names came from alone makes no step: the episode
            // closes with one, so that its end is a state the history holds.
            if (! act ([this] { return setBankName ("End " + juce::String (++episodesDone)); }))
                return false;

            return undoesAndRedoesWhole (start);
        }

        bool undoesAndRedoesWhole (const EditorState& start)
        {
            const auto end = model.state();
            // At least 1, for the closing step. That step also cut off whatever was still undone,
            // so these are just the steps that lead from the start to the end.
            const auto steps = reference.stepsDone() - episodeStart;

            for (int i = 0; i < steps; ++i)
                if (! act ([this] { return undo(); }))
                    return false;

            // act() has already compared each undo with the reference. This sets the model against
            // its own earlier state, so it also catches a mistake that model and reference share.
            const auto undoneToStart = model.state() == start;
            EXPECT_TRUE (undoneToStart) << "undoing the episode's " << steps << " steps, at action " << actionsDone
                                                 << ":" << describe (model.state()) << "\nthe episode started as:" << describe (start);

            for (int i = 0; i < steps; ++i)
                if (! act ([this] { return redo(); }))
                    return false;

            const auto redoneToEnd = model.state() == end;
            EXPECT_TRUE (redoneToEnd) << "redoing the episode's " << steps << " steps, at action " << actionsDone
                                               << ":" << describe (model.state()) << "\nthe episode ended as:" << describe (end);

            return undoneToStart && redoneToEnd;
        }

        //==============================================================================
        using Action = std::function<juce::String()>;

        /** Does one action on both, then checks that they agree. */
        bool act (const Action& action)
        {
            // The action runs before it is counted. With 41 actions done, a failure inside undo()
            // names action 41, while the check that follows names the same action 42.
            const auto description = action();
            ++actionsDone;

            if (! agreesWithReference (description))
                return false;

            // Exports are compared when the count reaches a multiple of 50, which makes at least
            // 200 times in a full walk.
            return actionsDone % actionsBetweenExports != 0 || exportsAgree();
        }

        Action randomAction()
        {
            // The number is a weight out of a total of 89, so a placement comes up 16 times in 89.
            // Changing a weight, the order or the draws inside an action changes what a seed
            // walks, and a regression seed may then no longer reach the failure it is kept for.
            const std::pair<int, Action> choices[] = {
                { 16, [this] { return placeFiles(); } },
                { 8,  [this] { return clearSlot(); } },
                { 8,  [this] { return swapSlots(); } },
                { 10, [this] { return renameSlot(); } },
                { 8,  [this] { return claimSlotName(); } },
                { 8,  [this] { return setBankNumber(); } },
                { 6,  [this] { return setBankName (randomBankName()); } },
                { 5,  [this] { return openBank(); } },
                { 12, [this] { return undoWithinEpisode(); } },
                { 8,  [this] { return redo(); } },
            };

            int totalWeight = 0;

            for (const auto& entry : choices)
                totalWeight += entry.first;

            auto pick = random.nextInt (totalWeight);

            // Walks along the weights until the pick falls within one. A pick of 20 is past the 16
            // of placeFiles(), leaves 4, and 4 is below the 8 of clearSlot().
            for (const auto& entry : choices)
            {
                if (pick < entry.first)
                    return entry.second;

                pick -= entry.first;
            }

            // Not reached, since the pick is below the total, but the function has to return
            // something.
            return choices[0].second;
        }

        //==============================================================================
        juce::String placeFiles()
        {
            const auto first = random.nextInt (numSlots);
            juce::Array<PoolFile> files;

            const auto numFiles = 1 + random.nextInt (3);

            // The same file may be drawn more than once, and refused ones are drawn as well.
            for (int i = 0; i < numFiles; ++i)
                files.add (fixtures.pool[(size_t) random.nextInt ((int) fixtures.pool.size())]);

            std::array<bool, numSlots> filled {};

            for (int i = 0; i < numSlots; ++i)
                filled[(size_t) i] = model.slot (i).sample != nullptr;

            // The model's side takes its targets from the program's own slotsForFiles(), the
            // reference from placementTargets(). They are not compared here; a difference shows as
            // samples in different slots.
            const auto targets = Vesk::slotsForFiles (filled, first, files.size());
            const auto expectedTargets = placementTargets (reference.editor(), first, files.size());
            std::vector<std::pair<int, std::shared_ptr<const Vesk::LoadedSample>>> landed;

            // Files beyond the last target are left out. A refused file still uses up its target:
            // with Kick.wav, empty.wav and hat.wav on three free slots, the middle slot stays as
            // it was and hat.wav lands on the third.
            for (int i = 0; i < targets.size(); ++i)
            {
                // Loaded as the slot's background load would, one by one as they land.
                const auto loaded = Vesk::loadSample (files[i].file);
                EXPECT_EQ (loaded.wasOk(), ! files[i].refused) << files[i].file.getFileName();

                if (loaded.wasOk())
                {
                    model.placeLoadedSample (targets[i], loaded.sample);

                    // Should the program give more targets than the rules do, the extra sample is
                    // kept out of the reference and the comparison fails, without reading past the
                    // end.
                    if ((size_t) i < expectedTargets.size())
                        landed.emplace_back (expectedTargets[(size_t) i], loaded.sample);
                }
            }

            // Ends the placement even when no file landed. The reference puts the landed files in
            // by a single change, so the model has to make them one undo step as well.
            model.endPlacement();
            reference.change ([&landed] (ReferenceEditor& editor)
            {
                for (const auto& [index, sample] : landed)
                    editor.slots[(size_t) index] = { sample, sample->derivedName, NameSource::file };
            });

            juce::StringArray names;

            for (const auto& file : files)
                names.add (file.file.getFileName());

            return "place " + names.joinIntoString (", ") + " on slot " + juce::String (first + 1);
        }

        juce::String clearSlot()
        {
            const auto index = random.nextInt (numSlots);
            // Clearing an empty slot is a step only if its name was not the default, as the name
            // is reset along with the sample.
            model.clearSlot (index);
            reference.change ([index] (ReferenceEditor& editor) { editor.slots[(size_t) index] = { nullptr, channelName (index), NameSource::standard }; });
            return "clear slot " + juce::String (index + 1);
        }

        juce::String swapSlots()
        {
            const auto a = random.nextInt (numSlots);
            const auto b = random.nextInt (numSlots);
            model.swapSlots (a, b);
            reference.change ([a, b] (ReferenceEditor& editor) { swapReferenceSlots (editor, a, b); });
            return "swap slots " + juce::String (a + 1) + " and " + juce::String (b + 1);
        }

        juce::String renameSlot()
        {
            const auto index = random.nextInt (numSlots);
            const auto name = randomSlotName (index);
            model.renameSlot (index, name);
            // The name is kept just as given, empty or overlong, and the source becomes the user's
            // even when the text stays the same. In that case the bank is unchanged and no step is
            // made.
            reference.change ([index, name] (ReferenceEditor& editor) { editor.slots[(size_t) index].name = name;
                                                                        editor.slots[(size_t) index].source = NameSource::user; });
            return "rename slot " + juce::String (index + 1) + " \"" + name + "\"";
        }

        juce::String claimSlotName()
        {
            const auto index = random.nextInt (numSlots);
            model.claimSlotName (index);
            // Changes a source at most, so it never makes a step by itself. Names from a file, a
            // bank or the user keep their source.
            reference.change ([index] (ReferenceEditor& editor)
            {
                auto& source = editor.slots[(size_t) index].source;

                if (source == NameSource::standard)
                    source = NameSource::user;
            });
            return "claim the name of slot " + juce::String (index + 1);
        }

        juce::String setBankNumber()
        {
            const auto text = randomBankNumber();
            model.setBankNumber (text);
            // The text is kept as typed, whether or not it is a number that could be exported.
            reference.change ([text] (ReferenceEditor& editor) { editor.number = text; });
            return "bank number \"" + text + "\"";
        }

        juce::String setBankName (const juce::String& name)
        {
            model.setBankName (name);
            reference.change ([name] (ReferenceEditor& editor) { editor.name = name; });
            return "bank name \"" + name + "\"";
        }

        juce::String openBank()
        {
            const auto& folder = fixtures.folders[(size_t) random.nextInt ((int) fixtures.folders.size())];
            const auto read = Vesk::readBank (folder);
            // Both sides are given this one read, so a misread bank would reach them alike; this
            // checks at least that the folder was told apart rightly.
            EXPECT_EQ (read.isBank, folder != fixtures.folders.back()) << folder.getFullPathName();

            // As in the window: a folder without a bank is only told of, and changes nothing.
            if (read.isBank)
            {
                model.openBank (read);
                reference.change ([&read] (ReferenceEditor& editor) { openReferenceBank (editor, read); });
            }

            return "open " + folder.getFileName();
        }

        /** Undoes the episode's own steps only, so that its start stays within reach;
            with no step at all to undo, undo does nothing. */
        juce::String undoWithinEpisode()
        {
            // At the episode's start a redo takes the undo's place. Going further back and then
            // making a change would cut off the state that the episode must be undone to. When the
            // history has nothing to undo, undo() runs all the same, to check that both sides
            // answer false.
            if (reference.stepsDone() > episodeStart || ! reference.canUndo())
                return undo();

            return redo();
        }

        juce::String undo()
        {
            const auto didUndo = model.undo();
            // This line also carries out the reference's undo, so it cannot be dropped as a mere
            // check.
            EXPECT_EQ (didUndo, reference.undo()) << "undo, at action " << actionsDone;
            return "undo";
        }

        juce::String redo()
        {
            const auto didRedo = model.redo();
            EXPECT_EQ (didRedo, reference.redo()) << "redo, at action " << actionsDone;
            return "redo";
        }

        //==============================================================================
        juce::String randomText (int maxLength)
        {
            // Mixes letters and digits with a space, dots, dashes and slashes, which matter once a
            // name becomes part of a file name.
            static const juce::String letters { "abcXYZ019 ._-/" };
            juce::String text;

            const auto length = 1 + random.nextInt (maxLength);

            for (int i = 0; i < length; ++i)
                text += letters[random.nextInt (letters.length())];

            return text;
        }

        juce::String randomSlotName (int index)
        {
            switch (random.nextInt (9))
            {
                case 0:  return {};
                case 1:  return "Kick";
                case 2:  return "a/b";
                case 3:  return "._x";
                case 4:  return "FarTooLongForTheModule";
                // May be another slot's default name. Given by the user, it must stay as it is
                // through a swap, although it looks like a default.
                case 5:  return channelName (random.nextInt (numSlots));
                // Renames the slot to the name it has, which changes the source and nothing else.
                case 6:  return model.slot (index).name;
                // The two bytes are one accented letter in UTF-8; a plain char literal would not
                // be read as UTF-8 by juce::String.
                case 7:  return juce::CharPointer_UTF8 ("Caf\xc3\xa9");
                default: return randomText (12);
            }
        }

        juce::String randomBankName()
        {
            switch (random.nextInt (6))
            {
                case 0:  return {};
                case 1:  return "Kit";
                case 2:  return "BankName";
                case 3:  return "NineChars";
                case 4:  return "a/b";
                default: return randomText (10);
            }
        }

        juce::String randomBankNumber()
        {
            switch (random.nextInt (3))
            {
                case 0:  return BankNumberCases::cases[random.nextInt ((int) std::size (BankNumberCases::cases))].text;
                // The range leaves out its end, so this gives -5 to 129.
                case 1:  return juce::String (random.nextInt ({ -5, 130 }));
                // Up to two zeros before 0 to 119, so that texts such as "007" come up.
                default: return juce::String::repeatedString ("0", random.nextInt (3)) + juce::String (random.nextInt (120));
            }
        }

        //==============================================================================
        bool agreesWithReference (const juce::String& action)
        {
            const auto expected = reference.editor().state();
            // Undo and redo availability is compared too, since a history that has gone wrong may
            // not show in the state until much later.
            const auto agrees = model.state() == expected && model.canUndo() == reference.canUndo()
                                && model.canRedo() == reference.canRedo();

            EXPECT_TRUE (agrees) << "after action " << actionsDone << ", " << action
                                 << "\nthe model:" << describe (model.state())
                                 << "\n  can undo " << model.canUndo() << ", redo " << model.canRedo()
                                 << "\nthe rules:" << describe (expected)
                                 << "\n  can undo " << reference.canUndo() << ", redo " << reference.canRedo();
            return agrees;
        }

        /** The model's bank exports as a bank built from the rules does, file for file. */
        bool exportsAgree()
        {
            const auto fromModel = exportFolder.getChildFile ("model");
            const auto fromRules = exportFolder.getChildFile ("rules");
            EXPECT_TRUE (fromModel.createDirectory().wasOk() && fromRules.createDirectory().wasOk());

            const auto modelResult = Vesk::exportBank (model.bank(), fromModel);
            const auto rulesResult = Vesk::exportBank (reference.editor().bank(), fromRules);
            // The exports need not succeed: a bank that cannot be exported has to be refused with
            // the same status on both sides and leave the same files behind.
            const auto agree = modelResult.status == rulesResult.status
                               && TestFixtures::snapshot (fromModel) == TestFixtures::snapshot (fromRules);

            EXPECT_TRUE (agree) << "exporting after action " << actionsDone << ": status "
                                << Vesk::describeExportStatus (modelResult.status) << " against "
                                << Vesk::describeExportStatus (rulesResult.status) << "\nthe model wrote "
                                << TestFixtures::relativePaths (fromModel).joinIntoString (", ")
                                << "\nthe rules wrote " << TestFixtures::relativePaths (fromRules).joinIntoString (", ");

            // Only after the messages above, which list the folders' files. Both must be gone
            // before the next comparison, or files left from this one would mix with it.
            EXPECT_TRUE (fromModel.deleteRecursively() && fromRules.deleteRecursively());
            return agree;
        }
    };

    //==============================================================================
    class EditorModelWalk : public testing::Test
    {
    protected:
        WalkFixtures fixtures;
        ScopedTempFolder exports;
    };
}

//==============================================================================
TEST_F (EditorModelWalk, EveryActionFollowsTheRulesAndEveryEpisodeUndoesAndRedoesWhole)
{
    // The fixtures are written while the test object is built, before this body runs, so their
    // failures are already known here. Walking on without them would only bury the cause.
    ASSERT_FALSE (HasFailure()) << "the walk's files could not be made";

    for (const auto seed : seedsToWalk())
    {
        // Adds the seed to any failure reported within this turn of the loop, including those from
        // deep inside the walk.
        SCOPED_TRACE ("walk seed " + juce::String (seed) + " (TOLVA_WALK_SEED=" + juce::String (seed) + " walks it again)");

        Walk walk (fixtures, seed, exports.folder);
        EXPECT_TRUE (walk.run()) << "the walk stopped at its first broken rule, action " << walk.actions();
        EXPECT_GE (walk.actions(), actionsPerWalk);
    }
}
