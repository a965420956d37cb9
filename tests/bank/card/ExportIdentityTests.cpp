#include "bank/card/BankExport.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

// Module samples exported from fixed sources must keep every byte from one
// version to the next: a musician's bank exported again must sound and
// compare the same. The figures below are the size and FNV-1a hash of each
// export as the program has always written it.

namespace
{
    struct IdentityCase
    {
        const char* name;
        bool aiff;
        int bits;
        double rate;
        int channels;
        float peak;
        bool withMetadata;
        size_t expectedSize;
        juce::uint64 expectedHash;
    };

    const IdentityCase identityCases[] = {
        { "wav8-44k-mono",     false,  8, 44100.0, 1, 0.6f, false, 60126,  0xdbd98005a83c3ed8ull },
        { "wav16-48k-stereo",  false, 16, 48000.0, 2, 0.9f, true,  55928,  0x71753bcf0409be63ull },
        { "wav24-96k-stereo",  false, 24, 96000.0, 2, 0.3f, false, 27676,  0x8581e649ed0ad7baull },
        { "wavfloat-22k-mono", false, 32, 22050.0, 1, 0.5f, false, 120148, 0xa2c002866464ba25ull },
        { "wavfloat-loud",     false, 32, 32000.0, 2, 1.7f, false, 82820,  0xe6c38b2e8f94a15eull },
        { "aiff16-44k-stereo", true,  16, 44100.0, 2, 0.7f, false, 60126,  0x4c31eab77c5f6cfcull },
        { "aiff24-88k-mono",   true,  24, 88200.0, 1, 0.4f, false, 30114,  0x11a9f7c76182d275ull },
    };

    juce::uint64 fnv1a (const juce::MemoryBlock& bytes)
    {
        juce::uint64 hash = 14695981039346656037ull;

        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            hash ^= (juce::uint8) bytes[i];
            hash *= 1099511628211ull;
        }

        return hash;
    }

    /** Sampler loops, a unity note and a broadcast description: what a WAV
        source's export carries over. */
    juce::StringPairArray samplerMetadata()
    {
        juce::StringPairArray metadata;
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Start", "100");
        metadata.set ("Loop0End", "20000");
        metadata.set ("Loop0Type", "0");
        metadata.set ("MidiUnityNote", "60");
        metadata.set (juce::WavAudioFormat::bwavDescription, "identity");
        return metadata;
    }

    /** Writes each case's source, loads it with the budget, exports it and
        checks the export against the case's size and hash. */
    void checkEveryCase (Vesk::DecodedFramesBudget* budget, bool framesKept)
    {
        TestFixtures::ScopedTempFolder temp;
        int seed = 11;

        for (const auto& c : identityCases)
        {
            SCOPED_TRACE (c.name);
            const auto source = temp.getChildFile (juce::String (c.name) + (c.aiff ? ".aif" : ".wav"));
            const auto audio = TestFixtures::makeNoise (c.channels, 30011, c.peak, seed++);

            if (c.aiff)
                TestFixtures::writeAiff (source, audio, c.rate, c.bits);
            else
                TestFixtures::writeWav (source, audio, c.rate, c.bits, c.withMetadata ? samplerMetadata() : juce::StringPairArray());

            const auto loaded = Vesk::loadSample (source, {}, budget);
            ASSERT_TRUE (loaded.wasOk()) << loaded.failure.describeReason();
            EXPECT_EQ (loaded.sample->decodedFrames != nullptr, framesKept);
            const auto target = temp.getChildFile (juce::String (c.name) + "-export.wav");
            ASSERT_TRUE (Vesk::writeSampleFile (*loaded.sample, target));

            juce::MemoryBlock bytes;
            ASSERT_TRUE (target.loadFileAsData (bytes));
            EXPECT_EQ (bytes.getSize(), c.expectedSize);
            EXPECT_EQ (fnv1a (bytes), c.expectedHash);
        }
    }
}

TEST (ExportIdentity, ExportsOfPcmFloatAndAiffSourcesKeepEveryByte)
{
    checkEveryCase (nullptr, false);
}

TEST (ExportIdentity, ExportsFromTheFramesThatLoadingKeptKeepEveryByte)
{
    auto budget = Vesk::DecodedFramesBudget::forExport();
    checkEveryCase (&budget, true);
}
