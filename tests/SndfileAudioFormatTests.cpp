/*
 * Writes one stereo signal in each format of a table, opens the file through SndfileAudioFormat
 * and compares what the reader reports and decodes with the source. The samples are gathered block
 * by block, with the end found from the decoder's own frame count, so the length in the header can
 * be checked against it. Each row of the table carries the padding, tolerance and edge frames that
 * its codec is allowed.
 */
#include "SndfileAudioFormat.h"

#include "FormatFixtures.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using FormatFixtures::Format;
using TestFixtures::ScopedTempFolder;
using Vesk::SndfileAudioFormat;
using Vesk::SndfileOpenError;
using Vesk::SndfileReader;

namespace
{
    // A failed open is recorded without stopping the test, and the result's reader is returned all
    // the same, so the caller has to check for null before using it.
    std::unique_ptr<SndfileReader> openSndfile (const juce::File& file)
    {
        // The stream is handed over as a temporary, so nothing here keeps the file open once the
        // reader is gone.
        auto result = SndfileAudioFormat::open (file.createInputStream());
        EXPECT_EQ (result.error, SndfileOpenError::none) << file.getFileName();
        // The reader is a member of a local, which a plain return would try to copy, and a
        // unique_ptr cannot be copied.
        return std::move (result.reader);
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only
    // this helper, and the calling test goes on.
    void writeOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, Format format)
    {
        const auto error = FormatFixtures::writeFormat (file, audio, rate, format);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    /** Everything the reader gives, read block after block until the decoder gives less than asked. */
    struct Scan
    {
        juce::AudioBuffer<float> audio;
        // Asked of the reader once, after the last read of the scan.
        bool decodeError = false;
    };

    // Reads past the reported length if the decoder has more to give, since only a short read ends
    // the loop. With 20011 frames and blocks of 4096, four full reads give 16384 and the fifth
    // gives 3627, which ends it. A length that is an exact multiple of the block size takes one
    // more read, which gives 0. The reader must have at least one channel.
    Scan scanToEnd (SndfileReader& reader, int blockSize = 4096)
    {
        const auto channels = (int) reader.numChannels;
        juce::AudioBuffer<float> block (channels, blockSize);
        std::vector<std::vector<float>> frames ((size_t) channels);

        for (juce::int64 position = 0;; position += blockSize)
        {
            reader.read (block.getArrayOfWritePointers(), channels, position, blockSize);
            const auto got = reader.framesDecodedByLastRead();

            for (int c = 0; c < channels; ++c)
                frames[(size_t) c].insert (frames[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + got);

            if (got < blockSize)
                break;
        }

        // Every channel received the same number of frames from each read, so the first one gives
        // the length for all.
        Scan scan { juce::AudioBuffer<float> (channels, (int) frames[0].size()), reader.hasDecodeError() };

        for (int c = 0; c < channels; ++c)
            scan.audio.copyFrom (c, 0, frames[(size_t) c].data(), scan.audio.getNumSamples());

        return scan;
    }

    /** The largest difference between the two over the frames that both have, less edgeFrames at either end. */
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int edgeFrames = 0)
    {
        // Stays 0 when the edges leave nothing to compare, which passes any tolerance, so lengths
        // and channel counts need checks of their own.
        float worst = 0.0f;
        // With 20011 frames in both and 240 edge frames, frames 240 to 19770 are compared. Padding
        // past the shorter buffer is never looked at.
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
            // At 44100 Hz the 660 Hz tone moves by about 0.094 radians a frame, which at a peak of
            // 0.5 is a step of at most 0.047.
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
        // How many frames the reader may report beyond the source; 0 demands the exact length.
        int maxPaddingFrames;
        // The largest sample difference allowed; 0 demands equal samples.
        float tolerance;
        // Frames left out of the comparison at each end, not in total: 240 at 48000 Hz is 5 ms.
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

    // A format added to allFormats without a row here stops the test before anything is written.
    ASSERT_EQ (std::size (cases), FormatFixtures::allFormats().size());

    ScopedTempFolder temp;
    constexpr int sourceFrames = 20011;

    for (const auto& c : cases)
    {
        // Puts the format's name on every failure below, including those raised inside the
        // helpers.
        SCOPED_TRACE (FormatFixtures::nameOf (c.format).toStdString());
        // Formats with the same extension share this path. The reader lives inside the loop body,
        // so it is destroyed before the next format is written.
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
        EXPECT_EQ (reader->getFormatName(), "Audio file");

        // Together the two bounds ask for exactly 20011 frames where no padding is allowed, and
        // for up to 21028 where it is 1017.
        EXPECT_GE (reader->lengthInSamples, sourceFrames);
        EXPECT_LE (reader->lengthInSamples, sourceFrames + c.maxPaddingFrames);

        const auto scan = scanToEnd (*reader);
        EXPECT_FALSE (scan.decodeError);
        // The decoder must give as many frames as the reader promised, padding included.
        EXPECT_EQ (scan.audio.getNumSamples(), reader->lengthInSamples);
        EXPECT_LE (maxDifference (scan.audio, source, c.edgeFrames), c.tolerance);
    }
}
