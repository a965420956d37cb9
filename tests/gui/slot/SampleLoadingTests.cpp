/*
 * Loads sample files into a slot, by the dialog's route and by a drop, and checks what the slot
 * then holds and shows. Most tests write short files of known content to a temporary folder, place
 * a slot in an editor and hand it a path through loadAndWait or dropAndWait. A true result from
 * these helpers means only that the wait ended, since it is expected for unusable files too, so
 * success is read from the preview source. Failed loads are judged by comparing a SlotSnapshot
 * taken before with one taken after. The last two tests replace a sample while the transport is
 * running.
 */
#include "bank/sample/SampleName.h"
#include "gui/look/TolvaColours.h"
#include "gui/slot/SampleComponent.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <array>

using Vesk::SampleComponent;
using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    /** A repeating cycle of four values per channel: the extremes are exact,
        wherever the file's frames are read from. */
    juce::AudioBuffer<float> cycle (int numChannels, std::array<float, 4> left, std::array<float, 4> right)
    {
        // The arrays are captured by value, so the lambda does not depend on the parameters. 4410
        // frames cover the four values more than a thousand times.
        return makeSignal (numChannels, 4410, [=] (int channel, int frame)
        {
            // Channel 0 takes the left values and any other channel the right ones, so a mono
            // signal never uses the right array. Frame 5 gives element 1, as 5 % 4 is 1.
            return (channel == 0 ? left : right)[(size_t) (frame % 4)];
        });
    }

    juce::AudioBuffer<float> cycle (int numChannels, std::array<float, 4> values)
    {
        return cycle (numChannels, values, values);
    }

    /** What a failed load must leave as it was. */
    struct SlotSnapshot
    {
        // Reads the values at once and keeps no reference to the slot, so a snapshot must be built
        // before the load it is to be compared with.
        explicit SlotSnapshot (SampleComponent& slot)
            : readerSource (slot.getPreview().getPreviewSource()),
              sample (slot.getPreview().getSample().get()),
              gain (slot.getPreview().getTransport().getGain()),
              transportLength (slot.getPreview().getTransport().getTotalLength()),
              thumbnailChannels (slot.getPreview().getThumbnail().getNumChannels()),
              thumbnailLength (slot.getPreview().getThumbnail().getTotalLength()),
              playEnabled (playButtonOf (slot).isEnabled()),
              name (sampleNameLabelOf (slot).getText()),
              nameColour (sampleNameLabelOf (slot).findColour (juce::Label::textColourId)),
              border (slot.getBorderColour()),
              state (slot.getPreview().getTransportState())
        {
        }

        // This pointer and the next are kept for identity only: they are compared and never
        // dereferenced, and they do not keep the objects alive.
        const juce::AudioFormatReaderSource* readerSource;
        const Vesk::LoadedSample* sample;
        float gain;
        juce::int64 transportLength;
        int thumbnailChannels;
        double thumbnailLength;
        bool playEnabled;
        juce::String name;
        juce::Colour nameColour;
        juce::Colour border;
        Vesk::SlotPreview::TransportState state;
    };

    // Takes a second snapshot and compares field by field. The border is the exception: it is held
    // against the colour the caller names, and before.border is not consulted. Gain and lengths
    // are compared exactly, because a load that failed has no reason to recompute them.
    void expectUnchanged (const SlotSnapshot& before, SampleComponent& slot, juce::Colour expectedBorder)
    {
        const SlotSnapshot after (slot);
        EXPECT_EQ (after.readerSource, before.readerSource);
        EXPECT_EQ (after.sample, before.sample);
        EXPECT_EQ (after.gain, before.gain);
        EXPECT_EQ (after.transportLength, before.transportLength);
        EXPECT_EQ (after.thumbnailChannels, before.thumbnailChannels);
        EXPECT_EQ (after.thumbnailLength, before.thumbnailLength);
        EXPECT_EQ (after.playEnabled, before.playEnabled);
        EXPECT_EQ (after.name, before.name);
        EXPECT_EQ (after.nameColour.getARGB(), before.nameColour.getARGB());
        EXPECT_EQ (after.border.getARGB(), expectedBorder.getARGB());
        EXPECT_EQ (after.state, before.state);
    }

    // Builds the list of full path names that the file drag callbacks take. An empty juce::File
    // adds an empty string, so the result then has one entry and is not the same as an empty list.
    juce::StringArray paths (std::initializer_list<juce::File> files)
    {
        juce::StringArray result;

        for (const auto& f : files)
            result.add (f.getFullPathName());

        return result;
    }
}

//==============================================================================
TEST (SampleLoading, DialogResultLoadsTheFileIntoTheSlot)
{
    // Declared ahead of the slot, so it is destroyed after it: the slot has gone by the time the
    // folder's destructor runs.
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("snare_drum_01.wav");
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "tolva snare");
    // 48000 Hz differs from the 44100 Hz of most other fixtures, so the sourceRate check below can
    // only pass if the rate comes from the file.
    writeWav (file, cycle (2, { 0.0f, 0.5f, 0.0f, -0.25f }), 48000.0, 16, metadata);

    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, file));

    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
    // The length is counted in the file's own frames, the 4410 that cycle() makes, whatever the
    // sample rate.
    EXPECT_EQ (slot.getPreview().getPreviewSource()->getTotalLength(), 4410);
    EXPECT_EQ (slot.getPreview().getSample()->metadata[juce::WavAudioFormat::bwavDescription], "tolva snare");
    EXPECT_EQ (slot.getPreview().getSample()->sourceRate, 48000.0);
    EXPECT_EQ (slot.getPreview().getThumbnail().getNumChannels(), 2);
    EXPECT_TRUE (playButtonOf (slot).isEnabled());
    // The part before the dot, "snare_drum_01", has 13 characters and is cut to the first eight.
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "snare_dr");
    EXPECT_EQ (sampleNameLabelOf (slot).findColour (juce::Label::textColourId), TolvaColours::light_text);
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopped);
}

TEST (SampleLoading, DropLoadsTheFileAndRestoresTheOutline)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("Kick.WAV");
    writeWav (file, cycle (1, { 0.0f, 0.5f, 0.0f, -0.25f }), 44100.0);
    const auto files = paths ({ file });

    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    // JUCE asks this question before it delivers any other drag callback, so the test keeps the
    // same order: ask, enter, drop.
    ASSERT_TRUE (slot.isInterestedInFileDrag (files));
    slot.fileDragEnter (files, 10, 10);
    EXPECT_EQ (slot.getBorderColour(), TolvaColours::black);

    // The test sends no fileDragExit, because JUCE does not send one when files are dropped. The
    // outline must therefore be back to its resting colour by the end of the drop.
    ASSERT_TRUE (SlotTestHelpers::dropAndWait (slot, files));

    EXPECT_NE (slot.getPreview().getPreviewSource(), nullptr);
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "Kick");
    EXPECT_TRUE (playButtonOf (slot).isEnabled());
    EXPECT_EQ (slot.getBorderColour(), TolvaColours::border);
}

// The name is the text before the first dot, cut to eight characters, with its case kept. So
// "my.loop.aif" gives "my", and ".hidden.wav" gives an empty name because its first dot is at the
// start. A name with no dot at all also gives an empty result, not the whole text.
TEST (SampleLoading, SampleNameIsDerivedFromTheFileName)
{
    struct Case { const char* fileName; const char* expected; };
    const Case cases[] = {
        { "kick.wav",            "kick" },
        { "Kick.WAV",            "Kick" },
        { "snare_drum_01.wav",   "snare_dr" },
        { "my.loop.aif",         "my" },
        { ".hidden.wav",         "" },
        { "eightchr.wav",        "eightchr" },
        { "ninechars.wav",       "ninechar" },
        { "hat 2.aif",           "hat 2" },
        // Eight characters, not eight bytes of UTF-8.
        { "\xc3\xa7\xc3\xa9_\xc3\xb1\xc3\xbc_\xc3\x9f\xc3\xb8x.wav", "\xc3\xa7\xc3\xa9_\xc3\xb1\xc3\xbc_\xc3\x9f\xc3\xb8" },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        // The plain juce::String constructor expects ASCII, so the case with accented letters
        // needs fromUTF8, both here and for the expected text.
        const auto fileName = juce::String::fromUTF8 (c.fileName);
        SCOPED_TRACE (fileName);
        const auto file = temp.getChildFile (fileName);
        const auto audio = cycle (1, { 0.0f, 0.5f, 0.0f, -0.5f });

        // The writer follows the extension, so that the content of the file matches what its name
        // promises.
        if (file.hasFileExtension ("aif"))
            writeAiff (file, audio, 44100.0);
        else
            writeWav (file, audio, 44100.0);

        // A new slot for each case keeps a name left by the previous case from passing as the
        // result of this one.
        SlotTestHelpers::SlotInEditor slotInEditor;
        auto& slot = slotInEditor.slot;
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, file));

        ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
        EXPECT_EQ (sampleNameLabelOf (slot).getText(), juce::String::fromUTF8 (c.expected));
    }

    // Names no loadable file can have, for completeness of the rule.
    EXPECT_EQ (Vesk::deriveSampleName ("kick"), "");
    EXPECT_EQ (Vesk::deriveSampleName (""), "");
}

// A drag is accepted only if the list has at least one entry and each entry is acceptable by
// itself. One text file or ordinary folder among good entries refuses the whole drag, and the
// slot's outline must follow the same answer.
TEST (SampleLoading, DragAcceptsAudioFilesSessionsAndBankFoldersInAnyMix)
{
    // Nothing is ever created under this path, so the files named in it can only be judged by
    // their names. The two folders below do exist on disk; both are empty and differ only in name,
    // yet one is accepted and the other refused.
    const juce::File folder ("/drops");
    ScopedTempFolder temp;
    const auto bankFolder = temp.getChildFile ("Bank 4");
    const auto otherFolder = temp.getChildFile ("Samples");
    ASSERT_TRUE (bankFolder.createDirectory().wasOk());
    ASSERT_TRUE (otherFolder.createDirectory().wasOk());

    struct Case { juce::StringArray files; bool accepted; };
    // The last extension decides, in any case: "my.loop.aif" passes and "g.wav.txt" does not.
    // "wav" and "kickwav" have no dot and so no extension. The last two rows differ: one list has
    // no entries, the other holds a single empty path.
    const Case cases[] = {
        { paths ({ folder.getChildFile ("a.wav") }),       true },
        { paths ({ folder.getChildFile ("a.WAV") }),       true },
        { paths ({ folder.getChildFile ("a.Wav") }),       true },
        { paths ({ folder.getChildFile ("b.aif") }),       true },
        { paths ({ folder.getChildFile ("b.AIF") }),       true },
        { paths ({ folder.getChildFile ("c.mp3") }),       true },
        { paths ({ folder.getChildFile ("c.Mp3") }),       true },
        { paths ({ folder.getChildFile ("my.loop.aif") }), true },
        { paths ({ folder.getChildFile ("d.aiff") }),      true },
        { paths ({ folder.getChildFile ("e.FLAC") }),      true },
        { paths ({ folder.getChildFile ("f.ogg") }),       true },
        { paths ({ folder.getChildFile ("f.opus") }),      true },
        { paths ({ folder.getChildFile ("h.caf") }),       true },
        { paths ({ folder.getChildFile ("i.w64") }),       true },
        { paths ({ folder.getChildFile ("j.rf64") }),      true },
        { paths ({ folder.getChildFile ("k.aifc") }),      true },
        { paths ({ folder.getChildFile ("l.m4a") }),       false },
        { paths ({ folder.getChildFile ("m.txt") }),       false },
        { paths ({ folder.getChildFile ("g.wav.txt") }),   false },
        { paths ({ folder.getChildFile ("wav") }),         false },
        { paths ({ folder.getChildFile ("kickwav") }),     false },
        { paths ({ folder.getChildFile ("a.wav"), folder.getChildFile ("b.wav") }), true },
        { paths ({ folder.getChildFile ("a.wav"), folder.getChildFile ("m.txt") }), false },
        { paths ({ bankFolder }),                          true },
        { paths ({ otherFolder }),                         false },
        { paths ({ folder.getChildFile ("live.tolva") }),  true },
        { paths ({ bankFolder, folder.getChildFile ("a.wav"), folder.getChildFile ("live.tolva") }), true },
        { paths ({ bankFolder, folder.getChildFile ("m.txt") }), false },
        { paths ({ otherFolder, folder.getChildFile ("a.wav") }), false },
        { juce::StringArray(),                             false },
        { juce::StringArray (""),                          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (" | "));
        SlotTestHelpers::SlotInEditor slotInEditor;
        auto& slot = slotInEditor.slot;

        EXPECT_EQ (slot.isInterestedInFileDrag (c.files), c.accepted);

        // Sent even for refused lists, although JUCE would not do so after a refusal. The slot has
        // to check the list here as well and leave its outline alone.
        slot.fileDragEnter (c.files, 5, 5);
        EXPECT_EQ (slot.getBorderColour(), c.accepted ? TolvaColours::black : TolvaColours::border);

        slot.fileDragExit (c.files);
        EXPECT_EQ (slot.getBorderColour(), TolvaColours::border);
    }
}

TEST (SampleLoading, UnloadableFilesLeaveTheSlotAsItWas)
{
    ScopedTempFolder temp;
    // 50 repeats of a 58-character line make 2900 characters, so these files are turned down for
    // their content and not for being empty.
    const auto text = juce::String::repeatedString ("This is a text file with an audio file's name, not audio.\n", 50);
    const auto notAudio = temp.getChildFile ("notes.wav");
    const auto notAiff = temp.getChildFile ("notes.aif");
    const auto notMp3 = temp.getChildFile ("notes.mp3");

    for (const auto& f : { notAudio, notAiff, notMp3 })
        ASSERT_TRUE (f.replaceWithText (text));

    const auto missing = temp.getChildFile ("missing.wav");
    const auto loaded = temp.getChildFile ("loaded.wav");
    writeWav (loaded, cycle (2, { 0.0f, 0.5f, 0.0f, -0.25f }), 48000.0);

    struct Case { const char* what; juce::File file; };
    const Case cases[] = {
        { "a .wav that is not audio", notAudio },
        { "an .aif that is not audio", notAiff },
        { "an .mp3 that is not audio", notMp3 },
        { "a missing file", missing },
        { "the empty file of a cancelled dialog", juce::File() },
    };

    // Both starting states matter: an empty slot must not pick up parts of a failed load, and a
    // loaded slot must keep the sample it has.
    for (const bool slotHoldsASample : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (slotHoldsASample ? ", loaded slot" : ", empty slot"));

            // Each route gets its own editor, so that whatever the dialog route does cannot hide
            // or cause a change seen on the drop route.
            SlotTestHelpers::SlotInEditor dialogEditor, dropEditor;
            auto& dialogSlot = dialogEditor.slot;
            auto& dropSlot = dropEditor.slot;

            for (auto* slot : { &dialogSlot, &dropSlot })
            {
                if (slotHoldsASample)
                {
                    ASSERT_TRUE (SlotTestHelpers::loadAndWait (*slot, loaded));
                }
            }

            // Taken after the optional first load, so for a loaded slot it records that sample and
            // not the empty state.
            const SlotSnapshot beforeDialog (dialogSlot);
            ASSERT_TRUE (SlotTestHelpers::loadAndWait (dialogSlot, c.file));
            expectUnchanged (beforeDialog, dialogSlot, TolvaColours::border);

            const SlotSnapshot beforeDrop (dropSlot);
            // Done after the snapshot, so that the slot is a drop target when the files arrive. A
            // drop that loads nothing must still end with the resting border.
            dropSlot.showAsDropTarget (true);
            ASSERT_TRUE (SlotTestHelpers::dropAndWait (dropSlot, paths ({ c.file })));
            expectUnchanged (beforeDrop, dropSlot, TolvaColours::border);
        }
    }

    // Last case: a drop with no paths at all, unlike the single empty path that the cancelled
    // dialog's file produces above.
    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    const SlotSnapshot before (slot);
    ASSERT_TRUE (SlotTestHelpers::dropAndWait (slot, {}));
    expectUnchanged (before, slot, TolvaColours::border);
}

TEST (SampleLoading, GainBringsTheLargestMagnitudeToTwoThirds)
{
    enum Format { floatWav, wav16, wav24, aiff16 };
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        Format format;
        float expectedGain;
        // Depends on how exactly the format stores the peak. A 16-bit step is about 0.00003, which
        // moves a gain of 1.34 by less than 0.0001, well within 1e-3. Silence allows no deviation.
        float tolerance;
    };

    // Several rows rule out shortcuts. With -0.8 against 0.4, or a signal that never exceeds zero,
    // looking at the maximum alone gives a wrong gain. With the louder right channel, reading only
    // the left would give 0.67 / 0.2 = 3.35 instead of 1.34.
    const Case cases[] = {
        { "peak 0.335 gives 2.0",           cycle (2, { 0.0f, 0.335f, 0.0f, -0.2f }), floatWav, 2.0f,    1e-5f },
        { "peak 1.0 gives 0.67",            cycle (2, { 0.0f, 1.0f, 0.0f, -0.5f }),   floatWav, 0.67f,   1e-6f },
        { "negative swing is the larger",   cycle (2, { 0.0f, 0.4f, 0.0f, -0.8f }),   floatWav, 0.8375f, 1e-6f },
        { "never rises above zero",         cycle (1, { -0.1f, -0.5f, -0.2f, 0.0f }), floatWav, 1.34f,   1e-6f },
        { "right channel the louder",       cycle (2, { 0.0f, 0.2f, 0.0f, -0.1f }, { 0.0f, 0.3f, 0.0f, -0.5f }), floatWav, 1.34f, 1e-6f },
        { "silence keeps unity gain",       cycle (2, { 0.0f, 0.0f, 0.0f, 0.0f }),   wav16,    1.0f,    0.0f },
        { "16-bit WAV",                     cycle (2, { 0.0f, 0.5f, 0.0f, -0.25f }), wav16,    1.34f,   1e-3f },
        { "24-bit WAV",                     cycle (1, { 0.0f, 0.25f, 0.0f, -0.5f }), wav24,    1.34f,   1e-5f },
        { "16-bit AIFF",                    cycle (2, { 0.0f, -0.5f, 0.0f, 0.25f }), aiff16,   1.34f,   1e-3f },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.getChildFile ("gain").withFileExtension (c.format == aiff16 ? "aif" : "wav");

        switch (c.format)
        {
            case floatWav: writeWav (file, c.audio, 44100.0, 32); break;
            case wav16:    writeWav (file, c.audio, 44100.0, 16); break;
            case wav24:    writeWav (file, c.audio, 44100.0, 24); break;
            case aiff16:   writeAiff (file, c.audio, 44100.0, 16); break;
        }

        SlotTestHelpers::SlotInEditor slotInEditor;
        auto& slot = slotInEditor.slot;
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, file));

        ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
        EXPECT_NEAR (slot.getPreview().getTransport().getGain(), c.expectedGain, c.tolerance);
        // Cases with the same extension share one path, so the file is removed before the next
        // turn writes its own.
        file.deleteFile();
    }
}

TEST (SampleLoading, Mp3LoadsThroughTheFrameworksReader)
{
    if (findExecutable ("lame") == juce::File())
        GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh --with-tests installs it); no MP3 fixture can be made";

    ScopedTempFolder temp;
    const auto wav = temp.getChildFile ("tone-source.wav");
    const auto mp3 = temp.getChildFile ("Tone.MP3");
    // At 44100 Hz a 441 Hz sine has 100 frames per period, so frames fall right on its crests and
    // the peak before encoding is the full 0.5.
    writeWav (wav, makeSine (2, 44100, 44100.0, 441.0, 0.5f), 44100.0);
    const auto error = encodeMp3 (wav, mp3);
    ASSERT_TRUE (error.isEmpty()) << error;

    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    ASSERT_TRUE (slot.isInterestedInFileDrag (paths ({ mp3 })));
    ASSERT_TRUE (SlotTestHelpers::dropAndWait (slot, paths ({ mp3 })));

    ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
    EXPECT_EQ (slot.getPreview().getSample()->sourceRate, 44100.0);
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "Tone");
    // The encoder adds a little delay and padding and the coding moves the peak slightly.
    EXPECT_NEAR ((double) slot.getPreview().getPreviewSource()->getTotalLength(), 44100.0, 3000.0);
    // 0.67 / 0.5 is 1.34. The tolerance accepts gains from 1.29 to 1.39, which means a decoded
    // peak between about 0.48 and 0.52.
    EXPECT_NEAR (slot.getPreview().getTransport().getGain(), 0.67f / 0.5f, 0.05f);
}

//==============================================================================
TEST (SampleLoading, ReloadWhilePlayingSilencesThePreview)
{
    ScopedTempFolder temp;
    const auto first = temp.getChildFile ("first.wav");
    const auto second = temp.getChildFile ("second.wav");
    writeWav (first, makeSine (2, 44100, 44100.0, 441.0, 0.5f), 44100.0);
    writeWav (second, makeSine (2, 44100, 44100.0, 882.0, 0.5f), 44100.0);

    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, first));
    // No audio device runs in this test: it prepares the transport itself and pulls blocks by
    // hand, so it decides exactly when audio is rendered.
    slot.getPreview().getTransport().prepareToPlay (deviceBlock, deviceRate);
    pullBlock (slot.getPreview().getTransport());

    playButtonOf (slot).onClick();
    ASSERT_TRUE (slot.getPreview().getTransport().isPlaying());
    // The 0.5 sine at a gain of 1.34 peaks near 0.67, so 0.3 leaves ample room and still proves
    // that sound is coming out.
    ASSERT_GT (peakFrom (pullBlock (slot.getPreview().getTransport())), 0.3f);
    // The preview's state can lag behind the transport and needs the message loop to run. Without
    // this wait stateBefore might be read too early.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Playing; }));
    const auto* oldSource = slot.getPreview().getPreviewSource();
    const auto stateBefore = slot.getPreview().getTransportState();
    // Starts as Stopped, which differs from the Playing in stateBefore, so the comparison below
    // also fails if the callback never runs.
    auto stateWhenLoaded = Vesk::SlotPreview::Stopped;
    // Records the state at the moment the model reports the change, since messages handled before
    // loadAndWait returns may already move it on. It must exist before the load begins.
    const SlotTestHelpers::SlotChanges watch (slotInEditor.editor.getModel(), [&] (int) { stateWhenLoaded = slot.getPreview().getTransportState(); });

    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, second));

    EXPECT_NE (slot.getPreview().getPreviewSource(), oldSource);
    EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());
    EXPECT_EQ (stateWhenLoaded, stateBefore) << "loading leaves the preview state alone";

    // The transport fades out within the one block that follows; then it is silent.
    pullBlock (slot.getPreview().getTransport());

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (peakFrom (pullBlock (slot.getPreview().getTransport())), 0.0f) << "block " << i;

    slot.getPreview().getTransport().releaseResources();
}

TEST (SampleLoading, ReloadWhileTheAudioThreadPullsFreesTheOldSourceOnlyAfterTheSwitch)
{
    // The address sanitizer turns a source deleted while the audio thread
    // still pulls from it into a failure.
    ScopedTempFolder temp;
    const juce::File files[] = { temp.getChildFile ("a.wav"), temp.getChildFile ("b.wav") };
    // One file is stereo and the other mono, so each switch also changes the channel count under
    // the running transport.
    writeWav (files[0], makeSine (2, 22050, 44100.0, 441.0, 0.5f), 44100.0);
    writeWav (files[1], makeSine (1, 22050, 44100.0, 882.0, 0.5f), 44100.0);

    SlotTestHelpers::SlotInEditor slotInEditor;
    auto& slot = slotInEditor.slot;
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, files[0]));
    // Declared after the slot, so it is destroyed first and does not outlive the transport it was
    // given.
    TransportPuller device (slot.getPreview().getTransport(), 0);

    for (int i = 0; i < 40; ++i)
    {
        // Each load leaves the transport stopped, so it has to be started again on every turn.
        slot.getPreview().getTransport().start();
        // Two blocks show that the audio thread is really pulling before the source is replaced.
        ASSERT_TRUE (device.waitForBlocks (2));

        // Picks the file that is not loaded at present: turn 0 loads b.wav, turn 1 a.wav, and so
        // on.
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, files[(i + 1) % 2]));

        EXPECT_FALSE (slot.getPreview().getTransport().isPlaying());
        ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
    }
}
