/*
 * Builds small audio files as byte blocks in memory, with header values that need not match the
 * audio behind them. On the WAV side wavFormat and silence make payloads, riffChunk wraps them,
 * and wavFile or rf64WithHugeSizes puts the container header in front. The AIFF builder writes its
 * big-endian chunks itself. The functions that take an existing block return a new one and leave
 * their input unchanged.
 */
#include "DamagedFiles.h"

namespace DamagedFiles
{

namespace
{
    void appendLE16 (juce::MemoryOutputStream& out, int value)  { out.writeShort ((short) value); }
    void appendLE32 (juce::MemoryOutputStream& out, juce::uint32 value)  { out.writeInt ((int) value); }

    void appendId (juce::MemoryOutputStream& out, const char* id)
    {
        out.write (id, 4);
    }

    juce::MemoryBlock concatenate (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock all;

        for (const auto& part : parts)
            all.append (part.getData(), part.getSize());

        return all;
    }

    /** An 80-bit IEEE extended float, as AIFF stores its sample rate. */
    void appendExtended (juce::MemoryOutputStream& out, double value)
    {
        // frexp gives a mantissa from 0.5 up to 1, so scaling by 2^64 sets the top bit, which this
        // format stores explicitly. 44100 is 0.6729 * 2^16: the exponent field becomes 16 - 1 +
        // 16383 = 16398 and the mantissa starts with 0xAC44. Zero has its own case because its
        // exponent field must be 0.
        int exponent = 0;
        const auto mantissa = std::frexp (value, &exponent);
        const auto bits = (juce::uint64) std::ldexp (mantissa, 64);
        const auto biased = value == 0.0 ? 0 : exponent - 1 + 16383;
        out.writeShortBigEndian ((short) biased);
        out.writeInt64BigEndian ((juce::int64) bits);
    }
}

juce::MemoryBlock riffChunk (const char* id, const juce::MemoryBlock& payload, juce::int64 declaredSize)
{
    juce::MemoryOutputStream out;
    appendId (out, id);
    // A declaredSize of 0 is written as a real claim; only a negative one means the payload's own
    // size.
    appendLE32 (out, (juce::uint32) (declaredSize >= 0 ? declaredSize : (juce::int64) payload.getSize()));
    out.write (payload.getData(), payload.getSize());

    // The pad follows the real payload length, whatever was declared, and is not counted in the
    // size field.
    if (payload.getSize() % 2 != 0)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock wavFormat (int formatTag, int numChannels, juce::uint32 sampleRate, int bitsPerSample)
{
    // Bits round up to whole bytes: 24-bit stereo gives 2 * 3 = 6 bytes a frame, and 12 bits take
    // 2 bytes a sample.
    const auto blockAlign = (juce::uint32) (numChannels * ((bitsPerSample + 7) / 8));
    juce::MemoryOutputStream out;
    appendLE16 (out, formatTag);
    appendLE16 (out, numChannels);
    appendLE32 (out, sampleRate);
    appendLE32 (out, sampleRate * blockAlign);
    appendLE16 (out, (int) blockAlign);
    appendLE16 (out, bitsPerSample);
    return out.getMemoryBlock();
}

juce::MemoryBlock wavFile (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryBlock body;

    for (const auto& chunk : chunks)
        body.append (chunk.getData(), chunk.getSize());

    juce::MemoryOutputStream out;
    appendId (out, "RIFF");
    // The 4 is for "WAVE". The sum counts the bytes present, not the sizes that the chunks
    // declare.
    appendLE32 (out, (juce::uint32) body.getSize() + 4);
    appendId (out, "WAVE");
    out.write (body.getData(), body.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock silence (int numFrames, int numChannels)
{
    juce::MemoryOutputStream out;

    // The samples climb from 0 to 63 * 16 = 1008 and start again. The index counts interleaved
    // samples, so in stereo the left channel gets 0, 32, 64 and the right 16, 48, 80.
    for (int i = 0; i < numFrames * numChannels; ++i)
        appendLE16 (out, (i % 64) * 16);

    return out.getMemoryBlock();
}

juce::MemoryBlock pcmWav (int numChannels, juce::uint32 sampleRate, int bitsPerSample, int numFrames)
{
    // The fmt chunk takes numChannels as given, but the data is sized for 1 to 8 channels: a claim
    // of 0 still gets data, and a claim of 60000 does not allocate for 60000.
    return wavFile ({ riffChunk ("fmt ", wavFormat (1, numChannels, sampleRate, bitsPerSample)),
                      riffChunk ("data", silence (numFrames, juce::jlimit (1, 8, numChannels))) });
}

juce::MemoryBlock rf64WithHugeSizes (int numFrames, juce::uint64 hugeSize)
{
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 ((juce::int64) hugeSize);   // RIFF size
    ds64.writeInt64 ((juce::int64) hugeSize);   // data size
    ds64.writeInt64 ((juce::int64) hugeSize);   // sample count
    appendLE32 (ds64, 0);                       // no table

    // A 32-bit size of 0xffffffff refers the reader to ds64, which therefore comes first. The
    // literal is unsigned and reaches riffChunk as a positive number, not as -1.
    const auto body = concatenate ({ riffChunk ("ds64", ds64.getMemoryBlock()),
                                     riffChunk ("fmt ", wavFormat (1, 1, 44100, 16)),
                                     riffChunk ("data", silence (numFrames), 0xffffffff) });
    juce::MemoryOutputStream out;
    appendId (out, "RF64");
    appendLE32 (out, 0xffffffff);
    appendId (out, "WAVE");
    out.write (body.getData(), body.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock aiffFile (int numChannels, int bitsPerSample, double sampleRate, int numFrames, bool withSoundChunk)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian ((short) numChannels);
    comm.writeIntBigEndian (numFrames);
    comm.writeShortBigEndian ((short) bitsPerSample);
    appendExtended (comm, sampleRate);

    juce::MemoryOutputStream body;
    appendId (body, "AIFF");
    appendId (body, "COMM");
    body.writeIntBigEndian ((int) comm.getDataSize());
    body.write (comm.getData(), comm.getDataSize());

    if (withSoundChunk)
    {
        const auto frames = silence (numFrames, numChannels);
        appendId (body, "SSND");
        // The 8 covers the offset and block size fields, both written as 0 below.
        body.writeIntBigEndian ((int) frames.getSize() + 8);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        body.write (frames.getData(), frames.getSize());
    }

    juce::MemoryOutputStream out;
    appendId (out, "FORM");
    out.writeIntBigEndian ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock withHugeId3Tag (const juce::MemoryBlock& mp3)
{
    // Sizes in an ID3v2 header are "syncsafe": seven bits a byte.
    const juce::uint8 header[] = { 'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f };
    // Four bytes of 0x7f claim 2^28 - 1 = 268435455 bytes, yet the MP3 starts right after these
    // ten.
    juce::MemoryBlock result (header, sizeof (header));
    result.append (mp3.getData(), mp3.getSize());
    return result;
}

juce::MemoryBlock withXingFrameCount (const juce::MemoryBlock& mp3, juce::uint32 frameCount)
{
    // The subtraction for limit is unsigned and would wrap round to a huge number on a block of
    // under 12 bytes.
    if (mp3.getSize() < 16)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (mp3.getData());
    // Tag, flags and count take 12 bytes, so a match below limit can be read and patched without
    // leaving the block.
    const auto limit = juce::jmin ((size_t) 4096, mp3.getSize()) - 12;

    for (const auto* tag : { "Xing", "Info" })
    {
        for (size_t i = 0; i < limit; ++i)
        {
            if (std::memcmp (bytes + i, tag, 4) != 0)
                continue;

            // Flags follow the tag; with bit 0 set, the frame count follows them.
            if ((bytes[i + 7] & 1) == 0)
                return {};

            juce::MemoryBlock patched (mp3);
            auto* count = static_cast<juce::uint8*> (patched.getData()) + i + 8;
            count[0] = (juce::uint8) (frameCount >> 24);
            count[1] = (juce::uint8) (frameCount >> 16);
            count[2] = (juce::uint8) (frameCount >> 8);
            count[3] = (juce::uint8) frameCount;
            return patched;
        }
    }

    return {};
}

juce::MemoryBlock cutAfter (const juce::MemoryBlock& data, size_t numBytes)
{
    return juce::MemoryBlock (data.getData(), juce::jmin (numBytes, data.getSize()));
}

juce::MemoryBlock randomBytes (size_t numBytes, juce::int64 seed)
{
    juce::Random random (seed);
    juce::MemoryBlock bytes (numBytes);

    for (size_t i = 0; i < numBytes; ++i)
        bytes[i] = (char) random.nextInt (256);

    return bytes;
}

} // namespace DamagedFiles
