/*
 * Sends banks through export, reading and export again, and compares the files byte for byte. The
 * sources differ in container, rate, width and channel count, so the first export brings them into
 * the module's format; samples read back from it are marked exportsUnchanged, and a further export
 * must repeat them instead of converting a second time. The fixture supplies the steps
 * loadSources, exportTo and reopen, each taking what the one before returns. The later tests mark
 * the border, where a replaced slot or a file in another format is converted as usual.
 */
#include "bank/card/BankExport.h"
#include "bank/card/BankLayout.h"
#include "bank/card/BankReading.h"

#include "FormatFixtures.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// A bank on the card is the musician's document: exported, opened again and
// exported again untouched, every sample file must come back byte for byte.

using TestFixtures::ScopedTempFolder;

namespace
{
    /** Loops, a unity note, cue points, a broadcast description and a title:
        every kind of chunk that an export carries. */
    juce::StringPairArray everyKindOfMetadata()
    {
        juce::StringPairArray metadata;
        metadata.set ("NumSampleLoops", "1");
        // Loop and cue positions lie inside the 9000 frames that makeAudio produces.
        metadata.set ("Loop0Start", "100");
        metadata.set ("Loop0End", "2000");
        metadata.set ("Loop0Type", "0");
        metadata.set ("MidiUnityNote", "62");
        metadata.set ("NumCuePoints", "1");
        metadata.set ("Cue0Identifier", "1");
        metadata.set ("Cue0Offset", "500");
        metadata.set (juce::WavAudioFormat::bwavDescription, "round trip");
        metadata.set (juce::WavAudioFormat::riffInfoTitle, "Kick");
        return metadata;
    }

    struct Source
    {
        const char* fileName;
        int channels;
        double rate;
        // In a WAV source, 32 stands for floating point.
        int bits;
        // Heeded for WAV files alone; writeSource passes no metadata for AIFF or MP3.
        bool withMetadata;
        /** Makes the second channel the louder one: the export, made of the
            first, then peaks below the normalising target. */
        bool louderSecondChannel;
    };

    // One per slot: sources that need resampling, one already at 44100 Hz
    // mono 16-bit, a float one, a stereo one louder on the right, an AIFF
    // and an MP3.
    const Source bankSources[] = {
        { "kick.wav",    2, 48000.0, 24, true,  false },
        { "snare.wav",   1, 44100.0, 16, false, false },
        { "hat.wav",     1, 22050.0, 32, false, false },
        { "right.wav",   2, 44100.0, 16, false, true },
        { "tom.aif",     1, 96000.0, 24, false, false },
        { "clap.mp3",    2, 44100.0, 16, false, false },
        { "Long Name.wav", 1, 32000.0, 16, true, false },
        { "ride.wav",    1, 44100.0, 24, false, false },
    };

    juce::AudioBuffer<float> makeAudio (const Source& source, int seed)
    {
        auto audio = TestFixtures::makeNoise (source.channels, 9000, 0.6f, seed);

        // Channel 0 drops to a quarter of its level and channel 1 stays as it was, so a file made
        // of the first alone peaks well below the source as a whole.
        if (source.louderSecondChannel)
            audio.applyGain (0, 0, audio.getNumSamples(), 0.25f);

        return audio;
    }

    void writeSource (const juce::File& file, const Source& source, int seed)
    {
        const auto audio = makeAudio (source, seed);
        const auto extension = file.getFileExtension();

        // writeFormat gives its error as text, so an empty string means success; source.bits plays
        // no part for MP3. An extension other than .mp3 and .aif, compared with case, falls
        // through to WAV.
        if (extension == ".mp3")
            ASSERT_EQ (FormatFixtures::writeFormat (file, audio, source.rate, FormatFixtures::Format::mp3), "");
        else if (extension == ".aif")
            TestFixtures::writeAiff (file, audio, source.rate, source.bits);
        else
            TestFixtures::writeWav (file, audio, source.rate, source.bits,
                                    source.withMetadata ? everyKindOfMetadata() : juce::StringPairArray());
    }

    class BankRoundTrip : public testing::Test
    {
    protected:
        ScopedTempFolder temp;

        /** A bank of every source above, as a user fills it, numbered 42 and named "Drums". */
        Vesk::Bank loadSources()
        {
            Vesk::Bank bank;
            bank.numberText = "42";
            bank.name = "Drums";
            int channel = 1;

            // The order of bankSources fixes the channels, the first entry being 1, and the test
            // that picks channel 4 for the stereo source louder on the right depends on it. The
            // channel is also the noise seed, so each source has its own.
            for (const auto& source : bankSources)
            {
                const auto file = temp.getChildFile ("sources").getChildFile (source.fileName);
                file.getParentDirectory().createDirectory();
                writeSource (file, source, channel);
                auto loaded = Vesk::loadSample (file);
                EXPECT_TRUE (loaded.wasOk()) << source.fileName << ": " << loaded.failure.describeReason();
                bank.channel (channel).sample = loaded.sample;
                bank.channel (channel).name = loaded.sample->derivedName;
                ++channel;
            }

            return bank;
        }

        // Returns the bank's own folder, not the card, since that is what readBank takes. Its name
        // follows numberText: Bank 42 for the bank of loadSources. Callers give a new cardName for
        // each export, so no file from an earlier one can pass for a new one.
        juce::File exportTo (const Vesk::Bank& bank, const juce::String& cardName)
        {
            const auto card = temp.getChildFile (cardName);
            EXPECT_TRUE (Vesk::exportBank (bank, card).wasOk()) << cardName;
            return card.getChildFile ("Bank " + bank.numberText);
        }

        // An exported bank must read back without a failure or a skipped file, so each reopening
        // also checks the export before it.
        static Vesk::Bank reopen (const juce::File& bankFolder)
        {
            const auto read = Vesk::readBank (bankFolder);
            EXPECT_TRUE (read.isBank);
            EXPECT_TRUE (read.failures.isEmpty());
            EXPECT_TRUE (read.skippedFiles.isEmpty());
            return read.bank;
        }

        // Finds the sample by its folder, whatever its name, and expects exactly one file, so a
        // leftover beside it would show.
        static juce::File sampleFileIn (const juce::File& bankFolder, int channel)
        {
            const auto files = bankFolder.getChildFile (juce::String (channel)).findChildFiles (juce::File::findFiles, false);
            EXPECT_EQ (files.size(), 1) << "channel " << channel;
            return files.getFirst();
        }
    };
}

TEST_F (BankRoundTrip, FiveExportsOfTheReopenedBankKeepEveryFileByteForByte)
{
    const auto first = exportTo (loadSources(), "card0");
    auto previous = first;

    // Each trip starts from the previous export but is compared with the first, so small changes
    // cannot add up unseen. The first export is the reference, not the sources, because that is
    // where the conversion takes place.
    for (int trip = 1; trip <= 5; ++trip)
    {
        SCOPED_TRACE ("round trip " + juce::String (trip));
        const auto reopened = reopen (previous);
        EXPECT_EQ (reopened.numberText, "42");
        EXPECT_EQ (reopened.name, "Drums");

        const auto next = exportTo (reopened, "card" + juce::String (trip));

        for (int channel = 1; channel <= Vesk::ModuleFormat::numChannels; ++channel)
        {
            SCOPED_TRACE ("channel " + juce::String (channel));
            const auto original = sampleFileIn (first, channel);
            const auto written = sampleFileIn (next, channel);
            EXPECT_EQ (written.getFileName(), original.getFileName());
            EXPECT_TRUE (TestFixtures::bytesOf (written) == TestFixtures::bytesOf (original));
        }

        EXPECT_TRUE (TestFixtures::bytesOf (Vesk::BankLayout::infoFile (next)) == TestFixtures::bytesOf (Vesk::BankLayout::infoFile (first)));
        previous = next;
    }
}

TEST_F (BankRoundTrip, AReopenedSampleBelowThePeakTargetKeepsItsLevel)
{
    // The stereo source louder on the right: its export holds the quieter left.
    constexpr int channel = 4;
    const auto card = exportTo (loadSources(), "card");
    const auto exported = sampleFileIn (card, channel);
    const auto exportedAudio = TestFixtures::readAudio (exported);
    // Confirms the premise: with a peak already at the target, a second normalising would have
    // nothing to raise and the test would prove nothing.
    ASSERT_LT (exportedAudio.getMagnitude (0, 0, exportedAudio.getNumSamples()), 0.5f);

    const auto reopened = reopen (card);
    const auto& sample = *reopened.channel (channel).sample;
    EXPECT_TRUE (sample.exportsUnchanged);
    EXPECT_EQ (sample.gain, 1.0f) << "the preview plays it as the module does";

    const auto again = exportTo (reopened, "again");
    EXPECT_TRUE (TestFixtures::bytesOf (sampleFileIn (again, channel)) == TestFixtures::bytesOf (exported));
}

TEST_F (BankRoundTrip, AnEditedSlotIsConvertedWhileTheOthersStayIdentical)
{
    const auto first = exportTo (loadSources(), "card0");
    auto reopened = reopen (first);

    // Loaded with loadSample and not through a bank, this file still counts as one to convert,
    // although it is already mono at 44100 Hz.
    const auto replacement = temp.getChildFile ("new kick.wav");
    TestFixtures::writeWav (replacement, TestFixtures::makeNoise (1, 4410, 0.3f, 99), 44100.0);
    const auto loaded = Vesk::loadSample (replacement);
    ASSERT_TRUE (loaded.wasOk());
    EXPECT_FALSE (loaded.sample->exportsUnchanged) << "a file loaded on its own is converted";
    reopened.channel (3).sample = loaded.sample;
    reopened.channel (3).name = "newkick";

    const auto next = exportTo (reopened, "card1");

    const auto converted = temp.getChildFile ("converted.wav");
    // The expected bytes come from writeSampleFile directly: the slot's name decides what the file
    // is called, not what it contains.
    ASSERT_TRUE (Vesk::writeSampleFile (*loaded.sample, converted));
    EXPECT_TRUE (TestFixtures::bytesOf (next.getChildFile ("3/newkick.wav")) == TestFixtures::bytesOf (converted));

    // Channel 3, the edited one, is left out; replacing it must not cause its neighbours to be
    // converted again.
    for (int channel : { 1, 2, 4, 5, 6, 7, 8 })
        EXPECT_TRUE (TestFixtures::bytesOf (sampleFileIn (next, channel)) == TestFixtures::bytesOf (sampleFileIn (first, channel))) << "channel " << channel;
}

TEST_F (BankRoundTrip, OnlyModuleSamplesFoundInABankKeepTheirFrames)
{
    struct Case { const char* description; Source source; bool keepsFrames; };
    // The first case meets every condition and each of the others departs in one: rate, channel
    // count, 24 bits, float, container. The AIFF shows that matching audio is not enough without a
    // WAV file around it.
    const Case cases[] = {
        { "44100 Hz mono 16-bit WAV",        { "a.wav", 1, 44100.0, 16, true,  false }, true },
        { "at 48000 Hz",                     { "b.wav", 1, 48000.0, 16, false, false }, false },
        { "in stereo",                       { "c.wav", 2, 44100.0, 16, false, false }, false },
        { "in 24 bits",                      { "d.wav", 1, 44100.0, 24, false, false }, false },
        { "in float",                        { "e.wav", 1, 44100.0, 32, false, false }, false },
        { "an AIFF of the module's format",  { "f.aif", 1, 44100.0, 16, false, false }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Each case has its own folder, so a file from the case before cannot take channel 1. The
        // text after the number does no harm, as the channel folder 1 is enough to make it a bank.
        const auto bankFolder = temp.getChildFile (juce::String ("Bank 1 ") + c.source.fileName);
        const auto file = bankFolder.getChildFile ("1").getChildFile (c.source.fileName);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        writeSource (file, c.source, 5);

        const auto read = Vesk::readBank (bankFolder);
        ASSERT_NE (read.bank.channel (1).sample, nullptr);
        const auto& sample = *read.bank.channel (1).sample;
        EXPECT_EQ (sample.exportsUnchanged, c.keepsFrames);

        // The same file loaded on its own gives the yardstick for ordinary conversion.
        const auto alone = Vesk::loadSample (file);
        ASSERT_TRUE (alone.wasOk());
        const auto exported = temp.getChildFile ("exported.wav");
        ASSERT_TRUE (Vesk::writeSampleFile (sample, exported));
        const auto audio = TestFixtures::readAudio (exported);
        const auto source = TestFixtures::readAudio (file);

        if (c.keepsFrames)
        {
            // The same frames, as many, without the interpolator's shift or a gain.
            ASSERT_EQ (audio.getNumSamples(), source.getNumSamples());
            // Compared without a tolerance: a frame that is kept may not differ even by rounding.
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (0, i), source.getSample (0, i)) << "frame " << i;
        }
        else
        {
            // For these files it makes no difference that they were found in a bank: the exported
            // bytes must equal those of the plain load, gain and resampling included.
            const auto convertedAlone = temp.getChildFile ("alone.wav");
            ASSERT_TRUE (Vesk::writeSampleFile (*alone.sample, convertedAlone));
            EXPECT_TRUE (TestFixtures::bytesOf (exported) == TestFixtures::bytesOf (convertedAlone)) << "converted as any load is";
        }
    }
}
