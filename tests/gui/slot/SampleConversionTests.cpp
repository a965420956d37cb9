/*
 * Checks the conversion of audio files to 16-bit mono WAV at 44100 Hz, first directly and then
 * through a loaded slot. The direct tests cover frame counts, delay, channel choice, gain,
 * clipping and failures, and compare whole files byte for byte with a one-pass reference
 * conversion. The SampleFile tests load a source into a slot, write its sample out, and examine
 * the chunks, metadata and level of the result. Sources are generated in a temporary folder
 * belonging to each test, so the tests do not depend on their order.
 */
#include "bank/convert/SampleConversion.h"
#include "bank/format/InputFormats.h"
#include "gui/app/TolvaAppWindow.h"
#include "gui/slot/SampleComponent.h"

#include "ConversionReference.h"
#include "SlotTestHelpers.h"
#include "SyntheticReader.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using TestFixtures::makeNoise;

namespace
{
    // Through the program's own readers: MP3 included, which JUCE's basic formats leave out here.
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
    {
        // The caller owns the reader. It is null when no registered format can read the file,
        // which the helpers below test before using it.
        return std::unique_ptr<juce::AudioFormatReader> (Vesk::inputFormats().createReaderFor (file));
    }

    // False means either that the source could not be read or that the conversion reported a
    // failure. Each call opens a new reader, so no read position carries over.
    bool convert (const juce::File& source, const juce::File& target, float gain = 1.0f)
    {
        auto reader = openReader (source);

        if (reader == nullptr)
            return false;

        return Vesk::writeModuleSample (*reader, reader->sampleRate, gain, reader->metadataValues, target);
    }

    // Passes the same rate, gain and metadata as convert(), so a difference between the two files
    // can only come from the conversion itself. It returns void because ASSERT macros need that; a
    // failed one leaves only this helper, not the calling test.
    void writeReference (const juce::File& source, const juce::File& target, float gain = 1.0f)
    {
        auto reader = openReader (source);
        ASSERT_NE (reader, nullptr);
        ConversionReference::writeOnePass (*reader, reader->sampleRate, gain, reader->metadataValues, target);
    }

    /** Encodes the audio as MP3 with the lame command-line encoder. */
    void writeMp3 (const juce::File& mp3, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        // source.mp3 gives source.source.wav, so the intermediate wave does not collide with a
        // source.wav in the same folder.
        const auto wav = mp3.withFileExtension ("source.wav");
        TestFixtures::writeWav (wav, audio, sampleRate);

        const auto error = TestFixtures::encodeMp3 (wav, mp3);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    // The defaults match no valid result: a file that cannot be opened keeps 0 channels, float
    // data and -1 frames, and so fails expectModuleFormat() instead of passing by accident.
    struct WrittenFile
    {
        unsigned int numChannels = 0;
        unsigned int bitsPerSample = 0;
        double sampleRate = 0.0;
        bool isFloat = true;
        juce::int64 numFrames = -1;
    };

    WrittenFile describe (const juce::File& file)
    {
        WrittenFile d;

        if (auto reader = openReader (file))
        {
            d.numChannels = reader->numChannels;
            d.bitsPerSample = reader->bitsPerSample;
            d.sampleRate = reader->sampleRate;
            d.isFloat = reader->usesFloatingPointData;
            d.numFrames = reader->lengthInSamples;
        }

        return d;
    }

    // Uses EXPECT throughout, so one run reports every property that is wrong.
    void expectModuleFormat (const juce::File& file, juce::int64 expectedFrames)
    {
        const auto d = describe (file);
        EXPECT_EQ (d.numChannels, 1u) << file.getFileName();
        EXPECT_EQ (d.bitsPerSample, 16u) << file.getFileName();
        EXPECT_EQ (d.sampleRate, 44100.0) << file.getFileName();
        EXPECT_FALSE (d.isFloat) << file.getFileName();
        EXPECT_EQ (d.numFrames, expectedFrames) << file.getFileName();
    }

    // The distance between neighbouring 16-bit sample values, used as the tolerance for rounding.
    constexpr float oneStep = 1.0f / 32768.0f;
}

//==============================================================================
TEST (SampleConversion, FrameCountsFollowTheSingleFloatRatio)
{
    // The ratio is the source rate over 44100, and the frame count is the length divided by it,
    // cut to a whole number: at 48000 Hz, 1000 / 1.0884354 = 918.75 gives 918, and at 32000 Hz,
    // 1000 / 0.7256236 = 1378.1 gives 1378.
    struct Case { double rate; float ratio; juce::int64 framesFor1000, framesFor48000; };
    const Case cases[] = {
        { 22050.0, 0.5f,       2000, 96000 },
        { 32000.0, 0.7256236f, 1378, 66150 },
        { 44100.0, 1.0f,       1000, 48000 },
        { 48000.0, 1.0884354f,  918, 44100 },
        { 88200.0, 2.0f,        500, 24000 },
        { 96000.0, 2.1768708f,  459, 22050 },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_FLOAT_EQ (Vesk::planResampling (1000, c.rate).ratio, c.ratio);
        EXPECT_EQ (Vesk::planResampling (1000, c.rate).numOutputFrames, c.framesFor1000);
        EXPECT_EQ (Vesk::planResampling (48000, c.rate).numOutputFrames, c.framesFor48000);

        // Repeats both lengths with real files, to show that the writer produces as many frames as
        // the plan announces.
        for (const auto n : { 1000, 48000 })
        {
            const auto source = temp.getChildFile ("source.wav");
            const auto target = temp.getChildFile ("target.wav");
            TestFixtures::writeWav (source, makeNoise (1, n, 0.5f), c.rate);

            ASSERT_TRUE (convert (source, target));
            expectModuleFormat (target, n == 1000 ? c.framesFor1000 : c.framesFor48000);
        }
    }
}

// The limit is 44100 / 5 = 8820. At 8000 Hz each source frame yields 5.5125 output frames, so 1000
// frames become 5512.5, cut to 5512.
TEST (SampleConversion, ASourceBelow8820HzIsWrittenWhole)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("8k.wav");
    TestFixtures::writeWav (source, makeNoise (1, 1000, 0.8f), 8000.0);

    ASSERT_TRUE (convert (source, temp.getChildFile ("out.wav")));
    writeReference (source, temp.getChildFile ("reference.wav"));

    // More than five output frames per source frame.
    expectModuleFormat (temp.getChildFile ("out.wav"), 5512);
    // The right length alone would not show that the end of the source was converted properly; the
    // comparison with the reference does.
    ConversionReference::expectSameBytes (temp.getChildFile ("out.wav"), temp.getChildFile ("reference.wav"));
}

TEST (SampleConversion, A44100HzMonoSourceComesOutTwoFramesLate)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("mono.wav");
    const auto target = temp.getChildFile ("out.wav");
    TestFixtures::writeWav (source, makeNoise (1, 1000, 0.9f), 44100.0);

    ASSERT_TRUE (convert (source, target));

    // The input is read back from the file, so rounding done while writing the source does not
    // count as a conversion error.
    const auto in = TestFixtures::readAudio (source);
    const auto out = TestFixtures::readAudio (target);
    // The delay does not lengthen the file: output frame 999 holds source frame 997, and the last
    // two source frames do not appear.
    ASSERT_EQ (out.getNumSamples(), 1000);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (0, 1), 0.0f);

    for (int j = 2; j < 1000; ++j)
        ASSERT_NEAR (out.getSample (0, j), in.getSample (0, j - 2), oneStep) << "frame " << j;
}

TEST (SampleConversion, AStereoSourceGivesItsLeftChannelOnly)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("stereo.wav");
    const auto target = temp.getChildFile ("out.wav");
    auto stereo = makeNoise (2, 800, 0.5f);
    // Gives the right channel different noise, so that a mix of both channels or a choice of the
    // wrong one would miss the left channel by far more than one step.
    stereo.copyFrom (1, 0, makeNoise (1, 800, 0.9f, 99), 0, 0, 800);
    TestFixtures::writeWav (source, stereo, 44100.0, 24);

    ASSERT_TRUE (convert (source, target));

    const auto in = TestFixtures::readAudio (source);
    const auto out = TestFixtures::readAudio (target);
    ASSERT_EQ (out.getNumChannels(), 1);

    for (int j = 2; j < 800; ++j)
        ASSERT_NEAR (out.getSample (0, j), in.getSample (0, j - 2), oneStep) << "frame " << j;
}

TEST (SampleConversion, TheGainScalesAndFullScaleClips)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, TestFixtures::makeSignal (1, 6, [] (int, int i)
    {
        // With the delay of two frames only the first four values reach the six output frames;
        // -0.7 and 0.0 fall off the end.
        const float values[] = { 0.25f, -0.25f, 0.335f, 0.6f, -0.7f, 0.0f };
        return values[i];
    }), 44100.0);

    ASSERT_TRUE (convert (source, temp.getChildFile ("doubled.wav"), 2.0f));
    const auto out = TestFixtures::readAudio (temp.getChildFile ("doubled.wav"));

    // The last value is 0.6 * 2 = 1.2, clipped. The highest 16-bit value is 32767 / 32768, one
    // step below 1.0, which the tolerance of two steps allows for.
    const float expected[] = { 0.0f, 0.0f, 0.5f, -0.5f, 0.67f, 1.0f };

    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR (out.getSample (0, j), expected[j], 2 * oneStep) << "frame " << j;
}

TEST (SampleConversion, AnExistingTargetIsReplacedNotAppended)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, makeNoise (1, 500, 0.5f), 48000.0);

    const auto target = temp.getChildFile ("target.wav");
    // Far longer than the result, which is 459 frames or 918 bytes of audio plus headers, so any
    // old bytes left behind would make the files differ.
    juce::MemoryBlock junk (200000);
    junk.fillWith (0x55);
    ASSERT_TRUE (target.replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_TRUE (convert (source, target));
    ASSERT_TRUE (convert (source, temp.getChildFile ("fresh.wav")));
    ConversionReference::expectSameBytes (target, temp.getChildFile ("fresh.wav"));
}

TEST (SampleConversion, WritesNothingWhereTheTargetCannotBeOpened)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("source.wav");
    TestFixtures::writeWav (source, makeNoise (1, 500, 0.5f), 44100.0);

    // The parent folder does not exist, and the conversion must not create it.
    const auto target = temp.getChildFile ("missing folder/target.wav");
    EXPECT_FALSE (convert (source, target));
    EXPECT_FALSE (target.exists());
}

TEST (SampleConversion, AFailedReadIsReportedAndWrittenAsSilence)
{
    ScopedTempFolder temp;
    const auto target = temp.getChildFile ("out.wav");
    // The signal is a constant 0.5, so the silence expected below cannot come from the source
    // itself.
    SyntheticReader reader (3000, 44100.0, [] (juce::int64) { return 0.5f; });
    reader.failReads = true;

    // The file still gets its full 3000 frames after a failed read, so a caller has to go by the
    // return value and not by the file's existence or length.
    EXPECT_FALSE (Vesk::writeModuleSample (reader, 44100.0, 1.0f, {}, target));

    const auto out = TestFixtures::readAudio (target);
    ASSERT_EQ (out.getNumSamples(), 3000);
    EXPECT_EQ (out.getMagnitude (0, 0, 3000), 0.0f);
}

//==============================================================================
TEST (SampleConversion, BlockByBlockIsFrameForFrameTheOnePassConversion)
{
    struct Case { const char* description; double rate; int numChannels; int bits; float gain; bool mp3; };
    // The bits are not used for the MP3 case, as writeMp3() does not take them. A gain of 1.7
    // lifts noise of 0.8 to 1.36, well into clipping.
    const Case cases[] = {
        { "8000 Hz, over five frames per source frame", 8000.0,   1, 16, 1.0f, false },
        { "22050 Hz",                                   22050.0,  1, 16, 0.8f, false },
        { "32000 Hz",                                   32000.0,  2, 24, 1.3f, false },
        { "44100 Hz",                                   44100.0,  1, 16, 1.0f, false },
        { "48000 Hz, loud enough to clip",              48000.0,  2, 16, 1.7f, false },
        { "96000 Hz, 24-bit stereo",                    96000.0,  2, 24, 0.9f, false },
        { "192000 Hz, float",                           192000.0, 1, 32, 1.1f, false },
        { "MP3 at 48000 Hz",                            48000.0,  2, 16, 1.2f, true },
    };

    ScopedTempFolder temp;
    constexpr int sourceFrames = 150000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto source = temp.getChildFile (c.mp3 ? "source.mp3" : "source.wav");
        // The rate also serves as the last argument of makeNoise(), so cases at different rates do
        // not all run on the same noise.
        const auto audio = makeNoise (c.numChannels, sourceFrames, 0.8f, (juce::int64) c.rate);

        if (c.mp3)
            writeMp3 (source, audio, c.rate);
        else
            TestFixtures::writeWav (source, audio, c.rate, c.bits);

        ASSERT_TRUE (convert (source, temp.getChildFile ("blocks.wav"), c.gain));
        // Both conversions decode the same source file, so even the lossy MP3 case can be compared
        // byte for byte.
        writeReference (source, temp.getChildFile ("one-pass.wav"), c.gain);
        ConversionReference::expectSameBytes (temp.getChildFile ("blocks.wav"), temp.getChildFile ("one-pass.wav"));
    }
}

TEST (SampleConversion, NeverReadsPastTheSourceWhenTheFrameCountRoundsUp)
{
    // At this length the single-float count asks the interpolator for one
    // source frame more than there is; it must hear silence there.
    constexpr juce::int64 n = 6086976;
    // The exact count is 6086976 * 44100 / 8000 = 33554455.2. Single floats above 2^25 are 4
    // apart, and the nearest one is 33554456, so the count is rounded up.
    constexpr double rate = 8000.0;
    const auto signal = [] (juce::int64 frame) { return 0.5f * (float) std::sin ((double) frame * 0.01); };

    const auto plan = Vesk::planResampling (n, rate);
    ASSERT_EQ (plan.numOutputFrames, 33554456);
    // Makes sure that this length really provokes the case: the position of the last output frame
    // must lie past the end of the source. If the planning changes, this fails instead of leaving
    // the test without a purpose.
    ASSERT_GT (1.0 + (double) (plan.numOutputFrames - 1) * plan.ratio, (double) n + 1.0);

    ScopedTempFolder temp;
    // The reader computes its frames on request, so no source file of six million frames is
    // needed. Each output file still takes about 67 MB.
    SyntheticReader reader (n, rate, signal);
    ASSERT_TRUE (Vesk::writeModuleSample (reader, rate, 1.0f, {}, temp.getChildFile ("out.wav")));
    EXPECT_LE (reader.furthestFrameRequested, n);

    SyntheticReader referenceReader (n, rate, signal);
    ConversionReference::writeOnePass (referenceReader, rate, 1.0f, {}, temp.getChildFile ("reference.wav"));
    ConversionReference::expectSameBytes (temp.getChildFile ("out.wav"), temp.getChildFile ("reference.wav"));
}

//==============================================================================
namespace
{
    struct Chunk
    {
        juce::String id;
        size_t offset = 0; // of the chunk's content
        juce::uint32 size = 0;
    };

    // The offset must leave at least four bytes in the block, since it is not checked here.
    // Reading in a fixed byte order gives the same result on any host.
    juce::uint32 readLE32 (const juce::MemoryBlock& data, size_t offset)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
    }

    juce::uint16 readLE16 (const juce::MemoryBlock& data, size_t offset)
    {
        return juce::ByteOrder::littleEndianShort (static_cast<const char*> (data.getData()) + offset);
    }

    // The length is given because an id has no terminating zero. Padding spaces are kept, so the
    // format chunk reads as "fmt " with its space.
    juce::String readId (const juce::MemoryBlock& data, size_t offset)
    {
        return juce::String (static_cast<const char*> (data.getData()) + offset, 4);
    }

    std::vector<Chunk> readChunks (const juce::MemoryBlock& data)
    {
        std::vector<Chunk> chunks;

        // Chunks start after the 12 bytes of RIFF, size and WAVE. The loop ends when fewer than
        // the 8 bytes of a chunk header remain.
        for (size_t offset = 12; offset + 8 <= data.getSize();)
        {
            Chunk chunk { readId (data, offset), offset + 8, readLE32 (data, offset + 4) };
            chunks.push_back (chunk);
            // Content of odd size is followed by a pad byte that the size does not count. The JUNK
            // chunk has its content at 20 and a size of 52, so the next header is at 72.
            offset = chunk.offset + chunk.size + (chunk.size & 1);
        }

        return chunks;
    }

    // Returns a value and so can only use EXPECT, which does not stop the test; callers therefore
    // assert the preview source again before using the sample. Keep the returned object for as
    // long as its sample is in use.
    std::unique_ptr<SlotTestHelpers::LoneSlot> loadSlot (const juce::File& file)
    {
        auto lone = std::make_unique<SlotTestHelpers::LoneSlot>();
        EXPECT_TRUE (SlotTestHelpers::showLoadedFile (lone->slot, file));
        EXPECT_NE (lone->preview.getPreviewSource(), nullptr) << file.getFullPathName();
        return lone;
    }
}

TEST (SampleFile, HasTheModulesWavLayoutAndCarriesTheLoadedMetadata)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("kick.wav");
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ("Kick from the studio", "Tolva", "", juce::Time(), 0, "");
    metadata.set ("NumSampleLoops", "1");
    metadata.set ("Loop0Start", "100");
    metadata.set ("Loop0End", "900");
    // Stereo, 24 bits and 48000 Hz all differ from the target format, so a value merely copied
    // from the source would show in the header.
    TestFixtures::writeWav (source, makeNoise (2, 1000, 0.5f), 48000.0, 24, metadata);

    auto slot = loadSlot (source);
    ASSERT_NE (slot->preview.getPreviewSource(), nullptr);
    const auto target = temp.getChildFile ("Kick.wav");
    ASSERT_TRUE (Vesk::writeSampleFile (*slot->preview.getSample(), target));

    juce::MemoryBlock data;
    ASSERT_TRUE (target.loadFileAsData (data));
    ASSERT_GT (data.getSize(), 12u);
    EXPECT_EQ (readId (data, 0), "RIFF");
    // The RIFF size leaves out the first 8 bytes, that is the id and the size field itself.
    EXPECT_EQ (readLE32 (data, 4), data.getSize() - 8);
    EXPECT_EQ (readId (data, 8), "WAVE");

    const auto chunks = readChunks (data);
    juce::StringArray ids;

    for (const auto& chunk : chunks)
        ids.add (chunk.id);

    // An ASSERT, because the code below picks chunks by their index in this order.
    ASSERT_EQ (ids.joinIntoString (","), "JUNK,fmt ,bext,smpl,data");

    const auto& junk = chunks[0];
    EXPECT_EQ (junk.size, 52u);

    for (size_t i = 0; i < junk.size; ++i)
        EXPECT_EQ (static_cast<const char*> (data.getData())[junk.offset + i], 0) << "JUNK byte " << i;

    const auto& fmt = chunks[1];
    EXPECT_EQ (fmt.size, 16u);
    EXPECT_EQ (readLE16 (data, fmt.offset), 1);           // integer PCM
    EXPECT_EQ (readLE16 (data, fmt.offset + 2), 1);       // channels
    EXPECT_EQ (readLE32 (data, fmt.offset + 4), 44100u);  // frames per second
    // These fields follow from the others: one channel of 2 bytes gives a block alignment of 2,
    // and 44100 * 2 = 88200 bytes per second.
    EXPECT_EQ (readLE32 (data, fmt.offset + 8), 88200u);  // bytes per second
    EXPECT_EQ (readLE16 (data, fmt.offset + 12), 2);      // block alignment
    EXPECT_EQ (readLE16 (data, fmt.offset + 14), 16);     // bits per sample

    // The description is the first field of the bext chunk and is padded with zeros, so the string
    // ends where the text does.
    EXPECT_EQ (juce::String (static_cast<const char*> (data.getData()) + chunks[2].offset), "Kick from the studio");

    // Loop points stay where the loaded file had them: positions are not converted.
    const auto& smpl = chunks[3];
    // The fixed part of the smpl chunk is 36 bytes long, with the loop count at 28. The first loop
    // record follows, its start at 8 and its end at 12 within the record. Converted to 44100 Hz,
    // the loop would run from about 92 to 827 instead.
    EXPECT_EQ (readLE32 (data, smpl.offset + 28), 1u);    // number of loops
    EXPECT_EQ (readLE32 (data, smpl.offset + 36 + 8), 100u);
    EXPECT_EQ (readLE32 (data, smpl.offset + 36 + 12), 900u);

    const auto& dataChunk = chunks[4];
    // 1000 frames at 48000 Hz become 918 frames of 2 bytes each.
    EXPECT_EQ (dataChunk.size, 918u * 2u);
    // The audio is the last thing in the file, with nothing after it.
    EXPECT_EQ (dataChunk.offset + dataChunk.size, data.getSize());
}

TEST (SampleFile, IsWrittenAtTheSlotsNormalisingGain)
{
    struct Case { const char* description; float highest, lowest, expectedPeak, expectedTrough; };
    // The gain is 0.67 over the largest absolute value. The first case gets 0.67 / 0.335 = 2, so
    // -0.2 becomes -0.4. The third gets 0.67 / 0.9 = 0.744, so 0.3 becomes 0.2233; a gain taken
    // from the positive peak alone would push -0.9 to about -2.
    const Case cases[] = {
        { "a quiet sample is raised",                  0.335f, -0.2f,  0.67f,  -0.4f },
        { "a full-scale sample is lowered",            1.0f,   -0.5f,  0.67f,  -0.335f },
        { "a negative-dominant sample does not clip", 0.3f,   -0.9f,  0.2233f, -0.67f },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto source = temp.getChildFile ("source.wav");
        TestFixtures::writeWav (source, TestFixtures::makeSignal (1, 400, [&] (int, int i)
        {
            // Single peaks far from both ends, so the two-frame delay cannot drop one; at 44100 Hz
            // they come through without being smeared by resampling.
            return i == 100 ? c.highest : (i == 200 ? c.lowest : 0.0f);
        }), 44100.0);

        auto slot = loadSlot (source);
        ASSERT_NE (slot->preview.getPreviewSource(), nullptr);
        const auto target = temp.getChildFile ("out.wav");
        ASSERT_TRUE (Vesk::writeSampleFile (*slot->preview.getSample(), target));

        const auto out = TestFixtures::readAudio (target);
        // The range starts at the lowest sample and ends at the highest, wherever they are in the
        // file.
        const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (0), out.getNumSamples());
        EXPECT_NEAR (range.getEnd(), c.expectedPeak, 2.0f * oneStep);
        EXPECT_NEAR (range.getStart(), c.expectedTrough, 2.0f * oneStep);
        // A trough of exactly -1.0 would be the mark of clipping.
        EXPECT_GT (range.getStart(), -1.0f);
    }
}

TEST (SampleFile, EveryLoadableFormatGivesTheModulesFormat)
{
    struct Case { const char* fileName; int bits; int numChannels; double rate; };
    const Case cases[] = {
        { "8bit.wav",   8,  1, 22050.0 },
        { "16bit.wav",  16, 2, 44100.0 },
        { "24bit.wav",  24, 2, 96000.0 },
        { "float.wav",  32, 1, 48000.0 },
        { "16bit.aif",  16, 2, 32000.0 },
        { "24bit.aif",  24, 1, 88200.0 },
        { "stereo.mp3", 16, 2, 48000.0 },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto source = temp.getChildFile (c.fileName);
        // The peak of 0.5 differs from the 0.67 expected below, so the level check only passes if
        // the normalising gain was applied.
        const auto audio = TestFixtures::makeSine (c.numChannels, 9000, c.rate, 440.0, 0.5f);

        if (source.hasFileExtension ("mp3"))
            writeMp3 (source, audio, c.rate);
        else if (source.hasFileExtension ("aif"))
            TestFixtures::writeAiff (source, audio, c.rate, c.bits);
        else
            TestFixtures::writeWav (source, audio, c.rate, c.bits);

        auto slot = loadSlot (source);
        ASSERT_NE (slot->preview.getPreviewSource(), nullptr);
        const auto target = temp.getChildFile ("out.wav");
        ASSERT_TRUE (Vesk::writeSampleFile (*slot->preview.getSample(), target));

        // The expected count starts from the length the slot reports, not from 9000, because a
        // decoded MP3 may be longer than the audio it was made from.
        expectModuleFormat (target, Vesk::planResampling (slot->preview.getPreviewSource()->getTotalLength(), c.rate).numOutputFrames);
        const auto out = TestFixtures::readAudio (target);
        // The tolerance is much wider than a rounding step, since resampling and MP3 coding both
        // shift the peak slightly.
        EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 0.67f, 0.02f);
    }
}
