/*
 * Checks a reader that decodes audio files through libsndfile and presents them as a JUCE
 * AudioFormatReader. Most tests write a signal in some format, open the file, read it in one or
 * several ways, and compare the result with the source, with JUCE's own readers, or with another
 * read of the same file. Further groups cover data that ends early, streams that start in the
 * middle, bytes that cannot be opened, and metadata followed into an exported WAV. A reader
 * remembers how many frames its last read decoded and whether decoding failed, so these are asked
 * for right after the read they concern.
 */
#include "bank/convert/SampleConversion.h"
#include "bank/format/SndfileAudioFormat.h"

#include "ConversionReference.h"
#include "FormatFixtures.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using FormatFixtures::Format;
using TestFixtures::ScopedTempFolder;
using Vesk::SndfileAudioFormat;
using Vesk::SndfileOpenError;
using Vesk::SndfileReader;

namespace
{
    // The error is recorded without ending the test, and the reader may be null. Callers therefore
    // assert on the pointer before they use it.
    std::unique_ptr<SndfileReader> openSndfile (const juce::File& file)
    {
        auto result = SndfileAudioFormat::open (file.createInputStream());
        EXPECT_EQ (result.error, SndfileOpenError::none) << file.getFileName();
        return std::move (result.reader);
    }

    // ASSERT_TRUE leaves only this helper, not the test that called it. After a failed write the
    // test runs on, and later checks may fail as a consequence.
    void writeOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, Format format)
    {
        const auto error = FormatFixtures::writeFormat (file, audio, rate, format);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    /** Everything the reader gives, read block after block until the decoder gives less than asked. */
    struct Scan
    {
        juce::AudioBuffer<float> audio;
        // Taken after the last read, so it covers the whole scan.
        bool decodeError = false;
    };

    // The loop goes by the decoded count and not by lengthInSamples, because the header of a cut
    // file can promise more than is there. 20011 frames in blocks of 4096 take four full reads and
    // a fifth that gives 3627. A length that is an exact multiple of the block takes one more
    // read, which gives 0.
    Scan scanToEnd (SndfileReader& reader, int blockSize = 4096)
    {
        const auto channels = (int) reader.numChannels;
        juce::AudioBuffer<float> block (channels, blockSize);
        std::vector<std::vector<float>> frames ((size_t) channels);

        for (juce::int64 position = 0;; position += blockSize)
        {
            reader.read (block.getArrayOfWritePointers(), channels, position, blockSize);
            const auto got = reader.framesDecodedByLastRead();

            // Only the decoded part is kept; the rest of a short block is filler and not sound.
            for (int c = 0; c < channels; ++c)
                frames[(size_t) c].insert (frames[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + got);

            if (got < blockSize)
                break;
        }

        // The size comes from the first channel, so the reader must have at least one. All
        // channels grow by the same count and are equally long.
        Scan scan { juce::AudioBuffer<float> (channels, (int) frames[0].size()), reader.hasDecodeError() };

        for (int c = 0; c < channels; ++c)
            std::copy (frames[(size_t) c].begin(), frames[(size_t) c].end(), scan.audio.getWritePointer (c));

        return scan;
    }

    /** The largest difference between the two over the frames that both have, less edgeFrames at either end. */
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int edgeFrames = 0)
    {
        float worst = 0.0f;
        // The shorter of the two sets the end, so padding added by a codec is not compared: with
        // 20011 source frames and 16 edge frames, frames 16 to 19994 are. With no frame in common
        // the result is 0, so a difference in length has to be checked separately.
        const auto end = juce::jmin (a.getNumSamples(), b.getNumSamples()) - edgeFrames;

        for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = edgeFrames; i < end; ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return worst;
    }

    /** A different tone on each channel, so that swapped channels show. */
    juce::AudioBuffer<float> stereoTones (int numFrames, double rate)
    {
        return TestFixtures::makeSignal (2, numFrames, [rate] (int channel, int frame)
        {
            const auto frequency = channel == 0 ? 440.0 : 660.0;
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * frame / rate);
        });
    }
}

//==============================================================================
TEST (SndfileFormats, EveryFormatOpensWithItsRateChannelsLengthAndSound)
{
    // Lengths: exact where the format stores it; the ADPCM codecs pad to a
    // whole block; MP3 is exact because the encoder's delay and padding are
    // removed (gapless). Tolerances cover each codec's quantisation; at this
    // tone a single frame of misalignment would differ by up to 0.047. The
    // compared range leaves out IMA ADPCM's first frames, where its step size
    // is still growing, MP3's last frames, where the tone's cut rings, and
    // Opus's last 5 ms, which libsndfile's Opus encoder does not flush.
    struct Case
    {
        Format format;
        double rate;
        const char* container;
        const char* encoding;
        bool floatData;
        // Frames by which the reported length may exceed the source's; it may never fall short.
        int maxPaddingFrames;
        // In sample values, where full scale is 1. A 16-bit step is about 0.00003 and a 24-bit
        // step about 0.0000001, so the PCM rows allow a few steps; an 8-bit step is 0.0078, so
        // that row allows barely one.
        float tolerance;
        // Left out at both ends, even where only one of them needs it. Opus's 240 frames are 5 ms
        // at 48000 Hz.
        int edgeFrames;
    };

    const Case cases[] = {
        { Format::wavUnsigned8,       44100.0,  "WAV",  "8-bit PCM",      false, 0,    0.0080f, 0 },
        { Format::wav16,              44100.0,  "WAV",  "16-bit PCM",     false, 0,    0.0001f, 0 },
        { Format::wav24,              48000.0,  "WAV",  "24-bit PCM",     false, 0,    1.0e-6f, 0 },
        { Format::wav32,              96000.0,  "WAV",  "32-bit PCM",     false, 0,    1.0e-7f, 0 },
        { Format::wavFloat,           44100.0,  "WAV",  "32-bit float",   true,  0,    0.0f,    0 },
        { Format::wavDouble,          44100.0,  "WAV",  "64-bit float",   true,  0,    0.0f,    0 },
        { Format::wavExtensible24,    48000.0,  "WAV",  "24-bit PCM",     false, 0,    1.0e-6f, 0 },
        { Format::wavImaAdpcm,        44100.0,  "WAV",  "IMA ADPCM",      false, 1017, 0.015f,  16 },
        { Format::wavMsAdpcm,         44100.0,  "WAV",  "MS ADPCM",       false, 1017, 0.005f,  0 },
        { Format::wavULaw,            8000.0,   "WAV",  "u-law",          false, 0,    0.02f,   0 },
        { Format::wavALaw,            8000.0,   "WAV",  "A-law",          false, 0,    0.02f,   0 },
        { Format::rf64,               44100.0,  "RF64", "24-bit PCM",     false, 0,    1.0e-6f, 0 },
        { Format::w64,                44100.0,  "W64",  "16-bit PCM",     false, 0,    0.0001f, 0 },
        { Format::aiff16,             44100.0,  "AIFF", "16-bit PCM",     false, 0,    0.0001f, 0 },
        { Format::aifcLittleEndian16, 22050.0,  "AIFC", "16-bit PCM",     false, 0,    0.0001f, 0 },
        { Format::caf24,              44100.0,  "CAF",  "24-bit PCM",     false, 0,    1.0e-6f, 0 },
        { Format::flac16,             44100.0,  "FLAC", "FLAC 16-bit",    false, 0,    0.0001f, 0 },
        { Format::flac24,             192000.0, "FLAC", "FLAC 24-bit",    false, 0,    1.0e-6f, 0 },
        { Format::oggVorbis,          44100.0,  "Ogg",  "Vorbis",         true,  0,    0.03f,   0 },
        { Format::oggOpus,            48000.0,  "Ogg",  "Opus",           true,  0,    0.04f,   240 },
        { Format::mp3,                44100.0,  "MP3",  "MPEG layer III", true,  0,    0.03f,   16 },
    };

    // A format added to the fixtures without a row here makes the counts differ and stops the
    // test.
    ASSERT_EQ (std::size (cases), FormatFixtures::allFormats().size());

    ScopedTempFolder temp;
    SndfileAudioFormat format;
    // Not a multiple of the 4096 frames that scanToEnd reads at a time, so the last read comes
    // back short in the exact formats.
    constexpr int sourceFrames = 20011;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (FormatFixtures::nameOf (c.format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (c.format));
        const auto source = stereoTones (sourceFrames, c.rate);
        writeOrFail (file, source, c.rate, c.format);

        auto reader = openSndfile (file);
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->usesFloatingPointData, c.floatData);
        EXPECT_EQ (reader->getContainerName(), c.container);
        EXPECT_EQ (reader->getEncodingName(), c.encoding);
        // The format name is the same for each file; what tells them apart is the container and
        // encoding names above.
        EXPECT_EQ (reader->getFormatName(), "Audio file");
        EXPECT_TRUE (format.canHandleFile (file));

        EXPECT_GE (reader->lengthInSamples, sourceFrames);
        EXPECT_LE (reader->lengthInSamples, sourceFrames + c.maxPaddingFrames);

        const auto scan = scanToEnd (*reader);
        EXPECT_FALSE (scan.decodeError);
        // The length that the reader announces must be the number of frames it can decode, padding
        // included.
        EXPECT_EQ (scan.audio.getNumSamples(), reader->lengthInSamples);
        EXPECT_LE (maxDifference (scan.audio, source, c.edgeFrames), c.tolerance);
    }
}

//==============================================================================
namespace
{
    std::unique_ptr<juce::AudioFormatReader> openWithJuce (juce::AudioFormat& format, const juce::File& file)
    {
        // release hands the raw stream over. With true, JUCE deletes the stream if no reader can
        // be made; otherwise the reader owns it.
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
    }

    /** The reader's whole length as JUCE hands integer or float data to a caller: raw ints, one buffer per channel. */
    std::vector<std::vector<int>> readRaw (juce::AudioFormatReader& reader, juce::int64 start, int numFrames)
    {
        // The buffers start with a value other than zero, so frames that a reader leaves unwritten
        // cannot pass for the zeros it owes past the end.
        std::vector<std::vector<int>> channels (reader.numChannels, std::vector<int> ((size_t) numFrames, 0x5555));
        std::vector<int*> pointers;

        for (auto& channel : channels)
            pointers.push_back (channel.data());

        // For floating-point sources JUCE puts the bits of each float into these int slots. The
        // last argument keeps it from filling spare channels with copies, which would hide a
        // channel that was not read.
        reader.read (pointers.data(), (int) pointers.size(), start, numFrames, false);
        return channels;
    }

    juce::AudioBuffer<float> readFloats (juce::AudioFormatReader& reader, juce::int64 start, int numFrames)
    {
        juce::AudioBuffer<float> audio ((int) reader.numChannels, numFrames);
        // Here JUCE turns integer samples into floats, so this covers the path a player takes,
        // while readRaw covers the stored values. Both flags are set so that left and right are
        // read.
        reader.read (&audio, 0, numFrames, start, true, true);
        return audio;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        // Comparing memory makes this stricter than ==: 0.0 and -0.0 count as different, and two
        // NaNs with the same bits as equal.
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    std::vector<juce::Range<float>> maxLevels (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 numFrames)
    {
        // One range per channel, from its lowest to its highest sample.
        std::vector<juce::Range<float>> levels (reader.numChannels);
        reader.readMaxLevels (start, numFrames, levels.data(), (int) levels.size());
        return levels;
    }

    /** Noise up to full scale, with both extremes and silence in it. */
    juce::AudioBuffer<float> fullScaleNoise (int numFrames)
    {
        auto audio = TestFixtures::makeNoise (2, numFrames, 1.0f, 7);

        for (int c = 0; c < 2; ++c)
        {
            // The extremes sit at frames 10 and 11, inside the short range from 5 to 13 whose
            // levels are compared below.
            audio.setSample (c, 10, 1.0f);
            audio.setSample (c, 11, -1.0f);
            audio.setSample (c, 12, 0.0f);
            // The last frame has opposite extremes on the two channels, so a read that stops one
            // frame early or swaps the channels shows.
            audio.setSample (c, numFrames - 1, c == 0 ? -1.0f : 1.0f);
        }

        return audio;
    }
}

TEST (SndfileMatchesJuce, IntegerAndFloatSourcesReadAsJucesOwnReadersReadThem)
{
    using Writer = std::function<void (const juce::File&, const juce::AudioBuffer<float>&)>;

    // Each of these three takes the one thing that varies and gives back a writer with a common
    // signature, so the case table can mix files written by JUCE and by libsndfile.
    const auto juceWav = [] (int bits) -> Writer
    {
        return [bits] (const juce::File& f, const juce::AudioBuffer<float>& a) { TestFixtures::writeWav (f, a, 44100.0, bits); };
    };

    const auto juceAiff = [] (int bits) -> Writer
    {
        return [bits] (const juce::File& f, const juce::AudioBuffer<float>& a) { TestFixtures::writeAiff (f, a, 44100.0, bits); };
    };

    const auto sndfile = [] (Format format) -> Writer
    {
        return [format] (const juce::File& f, const juce::AudioBuffer<float>& a) { writeOrFail (f, a, 44100.0, format); };
    };

    // The aiff flag picks both the file's extension and the JUCE reader that it is compared with.
    struct Case { const char* description; Writer write; bool aiff; };
    const Case cases[] = {
        { "JUCE's 8-bit WAV",                      juceWav (8),                          false },
        { "JUCE's 16-bit WAV",                     juceWav (16),                         false },
        { "JUCE's 24-bit WAV",                     juceWav (24),                         false },
        { "JUCE's 32-bit float WAV",               juceWav (32),                         false },
        { "JUCE's 8-bit AIFF",                     juceAiff (8),                         true },
        { "JUCE's 16-bit AIFF",                    juceAiff (16),                        true },
        { "JUCE's 24-bit AIFF",                    juceAiff (24),                        true },
        { "libsndfile's 32-bit integer WAV",       sndfile (Format::wav32),              false },
        { "libsndfile's extensible 24-bit WAV",    sndfile (Format::wavExtensible24),    false },
        { "libsndfile's 24-bit RF64",              sndfile (Format::rf64),               false },
        { "libsndfile's little-endian 16-bit AIFC", sndfile (Format::aifcLittleEndian16), true },
    };

    ScopedTempFolder temp;
    constexpr int numFrames = 10007;
    const auto audio = fullScaleNoise (numFrames);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto file = temp.getChildFile (c.aiff ? "source.aiff" : "source.wav");
        c.write (file, audio);

        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        // The two branches have different types, and the cast gives them a common base to refer
        // to. Both format objects are locals of this pass through the loop.
        auto juceReader = openWithJuce (c.aiff ? static_cast<juce::AudioFormat&> (aiff) : wav, file);
        auto reader = openSndfile (file);
        ASSERT_NE (juceReader, nullptr);
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->lengthInSamples, juceReader->lengthInSamples);
        EXPECT_EQ (reader->numChannels, juceReader->numChannels);
        // This has to agree as well, since callers use it together with usesFloatingPointData to
        // interpret the samples.
        EXPECT_EQ (reader->bitsPerSample, juceReader->bitsPerSample);
        EXPECT_EQ (reader->usesFloatingPointData, juceReader->usesFloatingPointData);

        // Raw values must match bit for bit. JUCE's readers hand out integers moved up to the top
        // of 32 bits, so a sample scaled differently would already fail here, before any
        // conversion to float.
        EXPECT_TRUE (readRaw (*reader, 0, numFrames) == readRaw (*juceReader, 0, numFrames));
        EXPECT_TRUE (sameSamples (readFloats (*reader, 0, numFrames), readFloats (*juceReader, 0, numFrames)));

        // The end of a range is not included, so the second one covers frames 5 to 12 and with
        // them both extremes and the zero. The third starts and ends inside the file, so levels
        // need a seek.
        for (const auto range : { juce::Range<juce::int64> (0, numFrames), juce::Range<juce::int64> (5, 13),
                                  juce::Range<juce::int64> (4000, 9000) })
            EXPECT_TRUE (maxLevels (*reader, range.getStart(), range.getLength())
                         == maxLevels (*juceReader, range.getStart(), range.getLength()))
                << "frames " << range.getStart() << " to " << range.getEnd();
    }
}

TEST (SndfileFloatData, NanAndInfinityReadAsZero)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    // 1.5 is over full scale but finite and must come through unchanged: only values that are not
    // finite become zero. The negated NaN has the same meaning with its sign bit set.
    const std::vector<float> written { 0.25f, nan, -0.5f, infinity, -infinity, -nan, 0.75f, 1.5f };
    const std::vector<float> expected { 0.25f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.75f, 1.5f };
    const auto numFrames = (int) written.size();

    ScopedTempFolder temp;

    for (const auto format : { Format::wavFloat, Format::wavDouble })
    {
        SCOPED_TRACE (FormatFixtures::nameOf (format).toStdString());
        const auto file = temp.getChildFile ("source.wav");
        // The same floats go into the 64-bit file, so both widths are expected to give identical
        // results.
        writeOrFail (file, TestFixtures::makeSignal (1, numFrames, [&] (int, int i) { return written[(size_t) i]; }),
                     44100.0, format);

        auto reader = openSndfile (file);
        ASSERT_NE (reader, nullptr);

        const auto floats = readFloats (*reader, 0, numFrames);
        // std::equal compares with ==, under which a NaN equals nothing, so one left in place
        // fails.
        EXPECT_TRUE (std::equal (expected.begin(), expected.end(), floats.getReadPointer (0)));

        const auto raw = readRaw (*reader, 0, numFrames)[0];
        // The int slots hold float bits here. Comparing memory also demands a plain 0.0 in place
        // of negative infinity and the negated NaN; -0.0 would differ in its sign bit.
        EXPECT_EQ (std::memcmp (raw.data(), expected.data(), sizeof (float) * expected.size()), 0);

        // The levels must go by the replaced values, too: a remaining infinity would stretch the
        // range, and 1.5 must not be held to 1.
        EXPECT_EQ (maxLevels (*reader, 0, numFrames)[0], juce::Range<float> (-0.5f, 1.5f));
    }
}

//==============================================================================
namespace
{
    std::unique_ptr<SndfileReader> openSndfile (const juce::MemoryBlock& bytes)
    {
        // The stream keeps its own copy of the bytes, so the reader may outlive the block that was
        // passed in.
        auto result = SndfileAudioFormat::open (std::make_unique<juce::MemoryInputStream> (bytes, true));
        EXPECT_EQ (result.error, SndfileOpenError::none);
        return std::move (result.reader);
    }

    juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& audio, int start, int numFrames)
    {
        juce::AudioBuffer<float> part (audio.getNumChannels(), numFrames);

        // start + numFrames must lie within the audio, as copyFrom needs a valid range.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            part.copyFrom (c, 0, audio, c, start, numFrames);

        return part;
    }
}

TEST (SndfileReads, ACutShortFileEndsWhereItsDataEnds)
{
    // Cut at 60 %, each header still promises the whole length (the WAV and
    // AIFF data chunks, FLAC's stream info, MP3's Xing frame) or none (Opus);
    // the reader gives the frames that are there and stops.
    struct Case { Format format; double rate; bool reportsDamage; };
    // Only FLAC is expected to report damage. The others come to an end as if the file were simply
    // shorter.
    const Case cases[] = {
        { Format::wav16,      44100.0, false },
        { Format::aiff16,     44100.0, false },
        { Format::wavMsAdpcm, 44100.0, false },
        { Format::flac16,     44100.0, true },
        { Format::oggOpus,    48000.0, false },
        { Format::mp3,        44100.0, false },
    };

    ScopedTempFolder temp;
    constexpr int sourceFrames = 100000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (FormatFixtures::nameOf (c.format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (c.format));
        writeOrFail (file, stereoTones (sourceFrames, c.rate), c.rate, c.format);

        auto whole = openSndfile (file);
        ASSERT_NE (whole, nullptr);
        // The uncut file is decoded the same way from its start, so the cut one has to match its
        // beginning exactly, lossy codecs included.
        const auto reference = scanToEnd (*whole);

        auto bytes = TestFixtures::bytesOf (file);
        // Multiplying before dividing keeps the integer arithmetic at 60 %; 6 / 10 on its own
        // would be 0.
        bytes.setSize (bytes.getSize() * 6 / 10);
        auto reader = openSndfile (bytes);
        ASSERT_NE (reader, nullptr);

        const auto scan = scanToEnd (*reader);
        const auto numFrames = scan.audio.getNumSamples();
        // The bounds are 40000 and 64096 frames of 100000. They are wide because bytes and frames
        // do not run in step in a compressed file, and a block that was cut through is lost.
        EXPECT_GT (numFrames, sourceFrames * 4 / 10);
        EXPECT_LT (numFrames, sourceFrames * 6 / 10 + 4096);
        EXPECT_EQ (scan.decodeError, c.reportsDamage);
        // The samples before the cut must be untouched, not just close: a partly decoded block
        // must not count as decoded frames.
        EXPECT_TRUE (sameSamples (scan.audio, slice (reference.audio, 0, numFrames)));
    }
}

TEST (SndfileReads, PastTheEndTheRestIsZeroAndTheDecodedFramesAreCounted)
{
    ScopedTempFolder temp;
    constexpr int sourceFrames = 5000, blockSize = 1000;

    for (const auto format : { Format::wav16, Format::wavImaAdpcm, Format::flac24, Format::oggVorbis, Format::mp3 })
    {
        SCOPED_TRACE (FormatFixtures::nameOf (format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (format));
        writeOrFail (file, stereoTones (sourceFrames, 44100.0), 44100.0, format);

        auto reader = openSndfile (file);
        ASSERT_NE (reader, nullptr);
        // Taken from the reader and not from sourceFrames, since IMA ADPCM pads its last block and
        // may report more than 5000.
        const auto length = reader->lengthInSamples;
        const auto reference = readRaw (*reader, length - 100, 100);

        // 1000 frames are asked for where 100 are left, so 900 must be zeros that the reader wrote
        // itself, readRaw having filled the buffers with another value.
        const auto straddling = readRaw (*reader, length - 100, blockSize);
        EXPECT_EQ (reader->framesDecodedByLastRead(), 100);

        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::equal (reference[c].begin(), reference[c].end(), straddling[c].begin()));
            EXPECT_TRUE (std::all_of (straddling[c].begin() + 100, straddling[c].end(), [] (int v) { return v == 0; }));
        }

        // Exactly at the end, just past it, and at a position far beyond what 32 bits can hold,
        // which would land somewhere else if it were narrowed.
        for (const auto start : { length, length + 5, length + 1000000000000 })
        {
            const auto beyond = readRaw (*reader, start, blockSize);
            EXPECT_EQ (reader->framesDecodedByLastRead(), 0) << "from frame " << start;

            for (const auto& channel : beyond)
                EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (int v) { return v == 0; }))
                    << "from frame " << start;
        }

        // Reading past the end must leave the reader usable: a jump back to the start decodes a
        // full block again, and running out of frames does not count as a decode error.
        readRaw (*reader, 0, blockSize);
        EXPECT_EQ (reader->framesDecodedByLastRead(), blockSize) << "after reading past the end";
        EXPECT_FALSE (reader->hasDecodeError());
    }
}

TEST (SndfileReads, JumpsAndSmallBlocksGiveWhatOneLongReadGives)
{
    // Opus starts decoding again a little before where it lands, and its
    // decoder state settles to within rounding of the sequential one.
    struct Case { Format format; double rate; float tolerance; };
    // The tolerance applies to the jumps only. Consecutive blocks are compared bit for bit in
    // every row, Opus included, because they need no new start of the decoder.
    const Case cases[] = {
        { Format::wav24,       44100.0, 0.0f },
        { Format::aiff16,      44100.0, 0.0f },
        { Format::caf24,       44100.0, 0.0f },
        { Format::wavImaAdpcm, 44100.0, 0.0f },
        { Format::wavMsAdpcm,  44100.0, 0.0f },
        { Format::flac16,      44100.0, 0.0f },
        { Format::oggVorbis,   44100.0, 0.0f },
        { Format::oggOpus,     48000.0, 1.0e-6f },
        { Format::mp3,         44100.0, 0.0f },
    };

    ScopedTempFolder temp;
    constexpr int sourceFrames = 30000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (FormatFixtures::nameOf (c.format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (c.format));
        writeOrFail (file, stereoTones (sourceFrames, c.rate), c.rate, c.format);

        auto oneRead = openSndfile (file);
        ASSERT_NE (oneRead, nullptr);
        // One read over the whole source is the reference for both ways of reading below.
        const auto reference = readFloats (*oneRead, 0, sourceFrames);

        auto blocks = openSndfile (file);
        ASSERT_NE (blocks, nullptr);

        // 777 does not fit evenly into the codecs' usual power-of-two blocks, so reads begin and
        // end inside them. The last of the 39 reads starts at frame 29526 and has 474 frames.
        for (int start = 0; start < sourceFrames; start += 777)
        {
            const auto length = juce::jmin (777, sourceFrames - start);
            EXPECT_TRUE (sameSamples (readFloats (*blocks, start, length), slice (reference, start, length)))
                << "block from frame " << start;
        }

        auto jumps = openSndfile (file);
        ASSERT_NE (jumps, nullptr);

        // One reader makes all the jumps in this order, so each starts from where the previous one
        // stopped: backwards, to the very last frame alone, to the start, and forwards again. The
        // first range comes back at the end to show that its samples do not depend on what was
        // read in between.
        for (const auto range : { juce::Range<int> (12000, 15000), juce::Range<int> (500, 1200), juce::Range<int> (29999, 30000),
                                  juce::Range<int> (0, 64), juce::Range<int> (7001, 11501), juce::Range<int> (27000, 28000),
                                  juce::Range<int> (12000, 15000) })
            EXPECT_LE (maxDifference (readFloats (*jumps, range.getStart(), range.getLength()),
                                      slice (reference, range.getStart(), range.getLength())), c.tolerance)
                << "jump to frames " << range.getStart() << " to " << range.getEnd();
    }
}

TEST (SndfileReads, TwoReadersOfOneFileReadOnTwoThreadsAtOnce)
{
    ScopedTempFolder temp;
    constexpr int sourceFrames = 200000;

    for (const auto format : { Format::flac24, Format::oggVorbis, Format::mp3 })
    {
        SCOPED_TRACE (FormatFixtures::nameOf (format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (format));
        writeOrFail (file, TestFixtures::makeNoise (2, sourceFrames, 0.5f), 44100.0, format);

        auto referenceReader = openSndfile (file);
        ASSERT_NE (referenceReader, nullptr);
        // Decoded before the thread starts, so the reference comes from one reader working alone.
        const auto reference = scanToEnd (*referenceReader).audio;

        auto first = openSndfile (file);
        auto second = openSndfile (file);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        Scan firstScan, secondScan;
        // The thread touches only its own reader and its own Scan. The different block sizes keep
        // the two from running in step, and neither may influence the samples.
        std::thread other ([&] { firstScan = scanToEnd (*first, 777); });
        secondScan = scanToEnd (*second, 1024);
        // firstScan may only be read once the thread has finished.
        other.join();

        EXPECT_TRUE (sameSamples (firstScan.audio, reference));
        EXPECT_TRUE (sameSamples (secondScan.audio, reference));
    }
}

TEST (SndfileReads, AStreamIsReadFromWhereItStands)
{
    ScopedTempFolder temp;
    // An odd number, so the audio starts at an address that is not aligned to any sample or word
    // size.
    constexpr int junkBytes = 1001;

    for (const auto format : { Format::wav16, Format::flac16, Format::mp3 })
    {
        SCOPED_TRACE (FormatFixtures::nameOf (format).toStdString());
        const auto file = temp.getChildFile ("source" + FormatFixtures::extensionOf (format));
        writeOrFail (file, stereoTones (20000, 44100.0), 44100.0, format);

        auto fromFile = openSndfile (file);
        ASSERT_NE (fromFile, nullptr);

        juce::MemoryOutputStream embedded;
        embedded.writeRepeatedByte ('x', junkBytes);
        embedded << TestFixtures::bytesOf (file);

        auto stream = std::make_unique<juce::MemoryInputStream> (embedded.getMemoryBlock(), true);
        // The position must be set before the stream is opened. The reader has to take it as byte
        // 0 of the audio, so each later seek is relative to it; counted from the stream's real
        // start, it would land in the junk.
        stream->setPosition (junkBytes);
        auto fromStream = SndfileAudioFormat::open (std::move (stream));
        ASSERT_NE (fromStream.reader, nullptr);

        // The length is worked out from the file's size in some formats, so bytes in front of the
        // audio must not be counted into it.
        EXPECT_EQ (fromStream.reader->lengthInSamples, fromFile->lengthInSamples);
        EXPECT_TRUE (sameSamples (scanToEnd (*fromStream.reader).audio, scanToEnd (*fromFile).audio));
    }
}

//==============================================================================
namespace
{
    // The bytes are read into memory before the folder goes out of scope, so a caller can change
    // them without a file. Each fixture has 5000 stereo frames.
    juce::MemoryBlock fixtureBytes (Format format)
    {
        ScopedTempFolder temp;
        const auto file = temp.getChildFile ("fixture" + FormatFixtures::extensionOf (format));
        writeOrFail (file, stereoTones (5000, 44100.0), 44100.0, format);
        return TestFixtures::bytesOf (file);
    }

    /** The bytes with those at the offset of the first occurrence of marker, plus skip, replaced. */
    juce::MemoryBlock patched (juce::MemoryBlock bytes, const char* marker, size_t skip, const juce::MemoryBlock& replacement)
    {
        // bytes was passed by value, so the caller's fixture stays as it was and can be patched
        // again for another case.
        const auto* data = static_cast<const char*> (bytes.getData());
        // Searched as raw memory, since an audio file is full of zero bytes at which a string
        // search would stop. In a WAV whose "fmt " stands at byte 12, a skip of 8 puts the
        // replacement at byte 20.
        const auto* found = std::search (data, data + bytes.getSize(), marker, marker + std::strlen (marker));
        // A missing marker is recorded as a failure, which shows a fixture that no longer looks as
        // the case assumes.
        EXPECT_NE (found, data + bytes.getSize()) << marker;
        bytes.copyFrom (replacement.getData(), (int) ((size_t) (found - data) + skip), replacement.getSize());
        return bytes;
    }

    juce::MemoryBlock littleEndian16 (int value)
    {
        // The low byte comes first, as RIFF stores numbers: 0x1234 becomes 0x34, 0x12.
        const juce::uint8 bytes[] = { (juce::uint8) (value & 0xff), (juce::uint8) ((value >> 8) & 0xff) };
        return { bytes, sizeof (bytes) };
    }

    juce::MemoryBlock firstBytes (juce::MemoryBlock bytes, size_t numBytes)
    {
        // Shrinking keeps the leading bytes. numBytes must not exceed the size, as the block would
        // then grow by bytes of no known value.
        bytes.setSize (numBytes);
        return bytes;
    }

    juce::MemoryBlock randomBytes (int numBytes)
    {
        juce::MemoryBlock bytes ((size_t) numBytes);
        // The fixed seed gives the same bytes on each run, so they cannot happen to look like
        // audio on one run and not on another.
        juce::Random (42).fillBitsRandomly (bytes.getData(), bytes.getSize());
        return bytes;
    }
}

TEST (SndfileOpenErrors, EachFailureIsNamed)
{
    using Error = SndfileOpenError;
    // Shared by several cases below, each of which patches or shortens its own copy.
    const auto wav = fixtureBytes (Format::wav16);
    const auto caf = fixtureBytes (Format::caf24);

    // The format chunk's tag follows its id and size; an extensible one's sub-format tag is 24 bytes further.
    struct Case { const char* description; juce::MemoryBlock bytes; std::vector<Error> accepted; };
    // In a WAV the RIFF header takes 12 bytes, and the format chunk 8 for its id and size and 16
    // for its fields. So 36 bytes end right after it, before any data chunk, and 30 end inside its
    // fields. The channel count follows the two-byte tag, hence a skip of 10. Where two errors are
    // listed, the header breaks off so early that either answer is acceptable.
    const Case cases[] = {
        { "nothing",                              {},                                                          { Error::notAudio } },
        { "random bytes",                         randomBytes (5000),                                          { Error::notAudio } },
        { "text",                                 juce::MemoryBlock ("Bank 3: kick, snare, hat", 24),          { Error::notAudio } },
        { "a WAV of an unknown format tag",       patched (wav, "fmt ", 8, littleEndian16 (0x1234)),           { Error::unsupportedEncoding } },
        { "an extensible WAV of an unknown sub-format",
          patched (fixtureBytes (Format::wavExtensible24), "fmt ", 32, littleEndian16 (0x1234)),                { Error::unsupportedEncoding } },
        { "an AIFC of an unknown compression",    patched (fixtureBytes (Format::aifcLittleEndian16), "sowt", 0,
                                                           juce::MemoryBlock ("XXXX", 4)),                     { Error::unsupportedEncoding } },
        { "a CAF of an unknown format",           patched (caf, "lpcm", 0, juce::MemoryBlock ("XXXX", 4)),     { Error::unsupportedEncoding } },
        { "a WAV of no channels",                 patched (wav, "fmt ", 10, littleEndian16 (0)),               { Error::damaged } },
        { "a WAV cut inside its format chunk",    firstBytes (wav, 30),                                        { Error::notAudio, Error::damaged } },
        { "a WAV without a data chunk",           firstBytes (wav, 36),                                        { Error::damaged } },
        { "a CAF cut short",                      firstBytes (caf, caf.getSize() / 2),                         { Error::damaged } },
        { "a FLAC cut inside its header",         firstBytes (fixtureBytes (Format::flac16), 20),              { Error::notAudio, Error::damaged } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Not copied: JUCE copies an empty block with a null pointer.
        const auto result = SndfileAudioFormat::open (std::make_unique<juce::MemoryInputStream> (c.bytes.getData(),
                                                                                                 c.bytes.getSize(), false));
        // A failure must come with a null reader as well as an error, since callers test the one
        // or the other.
        EXPECT_EQ (result.reader, nullptr);
        EXPECT_NE (std::find (c.accepted.begin(), c.accepted.end(), result.error), c.accepted.end())
            << "error " << (int) result.error;
    }
}

TEST (SndfileOpenErrors, CreateReaderForDeletesAStreamItCannotOpenOnlyWhenAsked)
{
    SndfileAudioFormat format;
    const auto garbage = randomBytes (1000);

    // Kept: still there to be read and deleted by the caller, at its first byte again.
    std::unique_ptr<juce::InputStream> kept (new juce::MemoryInputStream (garbage, false));
    // With false the stream stays the caller's after a failure, so the unique_ptr must still own
    // it here; giving it up with release would leak it.
    EXPECT_EQ (format.createReaderFor (kept.get(), false), nullptr);
    // Probing has read from the stream, so it must be put back to where it stood. The caller can
    // then offer it to another format.
    EXPECT_EQ (kept->getPosition(), 0);
    // Reading the first four bytes shows that the stream is alive and really rewound, not just
    // reporting position 0.
    EXPECT_EQ (kept->readInt(), (int) juce::ByteOrder::littleEndianInt (garbage.getData()));

    // Deleted: LeakSanitizer reports it otherwise.
    EXPECT_EQ (format.createReaderFor (new juce::MemoryInputStream (garbage, false), true), nullptr);

    // false speaks only about failure. Once a reader is made it owns the stream, so nothing here
    // needs to delete it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (fixtureBytes (Format::wav16), true), false));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 5000);
}

//==============================================================================
namespace
{
    juce::StringPairArray keysAndValues (std::initializer_list<std::pair<const char*, juce::String>> entries)
    {
        juce::StringPairArray values;

        // A key that is given twice keeps its last value.
        for (const auto& [key, value] : entries)
            values.set (key, value);

        return values;
    }

    /** Loops, unity note and every other field of a sampler chunk, cue points with labels, a broadcast extension and text tags. */
    juce::StringPairArray samplerMetadata()
    {
        using juce::WavAudioFormat;

        // Most fields have values of their own, so one that is dropped or mixed up with another
        // shows. The pitch fraction, 2 to the power of 31, does not fit a signed 32-bit integer,
        // and the time reference needs more than 32 bits. Labels are given to cues 1 and 3 only,
        // so they have to be matched by identifier and not by position. Loops and cues lie within
        // the 12000 frames of audio written below.
        return keysAndValues ({
            { "Manufacturer", "71" }, { "Product", "2" }, { "SamplePeriod", "20833" }, { "MidiUnityNote", "57" },
            { "MidiPitchFraction", "2147483648" }, { "SmpteFormat", "25" }, { "SmpteOffset", "16909060" },
            { "NumSampleLoops", "2" }, { "SamplerData", "0" },
            { "Loop0Identifier", "1" }, { "Loop0Type", "0" }, { "Loop0Start", "1000" }, { "Loop0End", "3999" },
            { "Loop0Fraction", "0" }, { "Loop0PlayCount", "0" },
            { "Loop1Identifier", "2" }, { "Loop1Type", "1" }, { "Loop1Start", "5000" }, { "Loop1End", "5999" },
            { "Loop1Fraction", "7" }, { "Loop1PlayCount", "3" },
            { "NumCuePoints", "3" },
            { "Cue0Identifier", "1" }, { "Cue0Offset", "1000" },
            { "Cue1Identifier", "2" }, { "Cue1Offset", "2500" },
            { "Cue2Identifier", "3" }, { "Cue2Offset", "7000" },
            { "NumCueLabels", "2" },
            { "CueLabel0Identifier", "1" }, { "CueLabel0Text", "Attack" },
            { "CueLabel1Identifier", "3" }, { "CueLabel1Text", "Tail end" },
            { WavAudioFormat::bwavDescription, "Snare, top mic" },
            { WavAudioFormat::bwavOriginator, "Vesk" },
            { WavAudioFormat::bwavOriginatorRef, "VTB-0001" },
            { WavAudioFormat::bwavOriginationDate, "2024-05-06" },
            { WavAudioFormat::bwavOriginationTime, "07:08:09" },
            { WavAudioFormat::bwavTimeReference, "1234567890123" },
            { WavAudioFormat::bwavCodingHistory, "A=PCM,F=48000,W=24,M=stereo,T=Tolva\r\n" },
            { WavAudioFormat::riffInfoTitle, "Snare 3" },
            { WavAudioFormat::riffInfoArtist, "Vesk" },
            { WavAudioFormat::riffInfoComment2, "Room mic" },
            { WavAudioFormat::riffInfoCopyright, "CC0" },
            { WavAudioFormat::riffInfoDateCreated, "2024-05-06" },
            { WavAudioFormat::riffInfoSoftware, "Tolva" },
            { WavAudioFormat::riffInfoProductName, "Drums" } });
    }

    juce::StringPairArray withInstrumentChunk (juce::StringPairArray values)
    {
        // values is a copy, so the set without these keys stays available for the case before it.
        values.addArray (keysAndValues ({ { "LowNote", "36" }, { "HighNote", "72" }, { "LowVelocity", "10" },
                                          { "HighVelocity", "120" }, { "Gain", "-3" }, { "Detune", "5" } }));
        return values;
    }

    /** What the export writes for a sample loaded through this reader. */
    void exportThrough (juce::AudioFormatReader& reader, const juce::File& target)
    {
        // The rate and metadata come from the reader itself, so two exports of one file can differ
        // only in what their readers made of it. A failed write ends this helper but not the test.
        ASSERT_TRUE (Vesk::writeModuleSample (reader, reader.sampleRate, 1.0f, reader.metadataValues, target));
    }
}

TEST (SndfileMetadata, AnExportCarriesWhatItCarriedThroughJucesWavReader)
{
    using Writer = std::function<void (const juce::File&)>;
    const auto audio = TestFixtures::makeNoise (2, 12000, 0.7f);

    // audio is captured by value at both levels, so each stored writer has its own copy and does
    // not depend on the lifetime of the others.
    const auto juceWav = [audio] (juce::StringPairArray metadata) -> Writer
    {
        return [audio, metadata] (const juce::File& f) { TestFixtures::writeWav (f, audio, 48000.0, 24, metadata); };
    };

    const auto sndfile = [audio] (Format format) -> Writer
    {
        return [audio, format] (const juce::File& f) { writeOrFail (f, audio, 48000.0, format); };
    };

    // hasInstrumentChunk says whether the source holds such a chunk, and so whether its keys may
    // appear in the reader's metadata.
    struct Case { const char* description; Writer write; bool hasInstrumentChunk; };
    const Case cases[] = {
        { "loops, cues, broadcast extension and tags",      juceWav (samplerMetadata()),                      false },
        { "the same with an instrument chunk",              juceWav (withInstrumentChunk (samplerMetadata())), true },
        { "tags alone",                                     juceWav (keysAndValues ({ { "INAM", "Hat" } })),  false },
        { "no metadata",                                    juceWav ({}),                                     false },
        { "an extensible format chunk and nothing else",    sndfile (Format::wavExtensible24),                false },
    };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto source = temp.getChildFile ("source.wav");
        c.write (source);

        juce::WavAudioFormat wav;
        auto juceReader = openWithJuce (wav, source);
        auto reader = openSndfile (source);
        ASSERT_NE (juceReader, nullptr);
        ASSERT_NE (reader, nullptr);

        // Without the chunk the keys must be absent and not filled with defaults, or the export
        // would gain a chunk that the source never had.
        EXPECT_EQ (reader->metadataValues.containsKey ("LowNote"), c.hasInstrumentChunk);

        exportThrough (*juceReader, temp.getChildFile ("through-juce.wav"));
        exportThrough (*reader, temp.getChildFile ("through-sndfile.wav"));
        // Comparing whole files covers the samples and each metadata chunk at once, including
        // their order and padding.
        ConversionReference::expectSameBytes (temp.getChildFile ("through-sndfile.wav"), temp.getChildFile ("through-juce.wav"));
    }
}

TEST (SndfileMetadata, AnAiffsInstrumentAndLoopsReachTheExportAsWavChunks)
{
    // libsndfile 1.2.0 gives every AIFF loop as a forward one and no AIFF
    // markers as cue points, so only the loops' frames and the instrument are
    // checked. A negative detune has no place in the sampler chunk, whose
    // pitch fraction only tunes upwards.
    struct Case { const char* detune; const char* pitchFraction; };
    // The pitch fraction divides a semitone into 2 to the power of 32 parts, so 25 cents are 0.25
    // * 4294967296 = 1073741824. For -7 it stays 0.
    const Case cases[] = { { "-7", "0" }, { "25", "1073741824" } };

    ScopedTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("detune ") + c.detune);
        const auto source = temp.getChildFile ("source.aiff");
        // AIFF loops name markers and not frames: loop 0 runs from marker 1 at frame 1000 to
        // marker 2 at 4000, and loop 1 from 6000 to 9000. The cue points are what gives these
        // identifiers their positions.
        TestFixtures::writeAiff (source, TestFixtures::makeNoise (1, 12000, 0.5f), 44100.0, 16,
                                 keysAndValues ({ { "MidiUnityNote", "62" }, { "Detune", c.detune },
                                                  { "LowNote", "40" }, { "HighNote", "80" },
                                                  { "LowVelocity", "5" }, { "HighVelocity", "100" }, { "Gain", "-6" },
                                                  { "Loop0Type", "1" }, { "Loop0StartIdentifier", "1" }, { "Loop0EndIdentifier", "2" },
                                                  { "Loop1Type", "1" }, { "Loop1StartIdentifier", "3" }, { "Loop1EndIdentifier", "4" },
                                                  { "NumCuePoints", "4" },
                                                  { "Cue0Identifier", "1" }, { "Cue0Offset", "1000" },
                                                  { "Cue1Identifier", "2" }, { "Cue1Offset", "4000" },
                                                  { "Cue2Identifier", "3" }, { "Cue2Offset", "6000" },
                                                  { "Cue3Identifier", "4" }, { "Cue3Offset", "9000" } }));

        auto reader = openSndfile (source);
        ASSERT_NE (reader, nullptr);
        const auto exported = temp.getChildFile ("export.wav");
        exportThrough (*reader, exported);

        juce::WavAudioFormat wav;
        // The export is read back with JUCE's reader, so the check does not rely on the reader
        // that supplied the metadata.
        auto exportReader = openWithJuce (wav, exported);
        ASSERT_NE (exportReader, nullptr);
        // A reference into exportReader, which must stay alive while the values are compared.
        const auto& values = exportReader->metadataValues;

        // An AIFF loop ends before its end marker; a sampler chunk's loop on its last frame.
        const std::pair<const char*, juce::String> expected[] = {
            { "MidiUnityNote", "62" }, { "MidiPitchFraction", c.pitchFraction }, { "NumSampleLoops", "2" },
            { "Loop0Type", "0" }, { "Loop0Start", "1000" }, { "Loop0End", "3999" },
            { "Loop1Start", "6000" }, { "Loop1End", "8999" },
            { "Detune", c.detune }, { "Gain", "-6" }, { "LowNote", "40" }, { "HighNote", "80" },
            { "LowVelocity", "5" }, { "HighVelocity", "100" } };

        // The fallback "(none)" lets a missing key show up as missing in the failure message,
        // where an empty string could be mistaken for a stored value.
        for (const auto& [key, value] : expected)
            EXPECT_EQ (values.getValue (key, "(none)"), value) << key;
    }
}
