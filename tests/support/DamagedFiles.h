#pragma once

#include <juce_core/juce_core.h>

/** Builders of small audio files with damaged headers, byte by byte: the
    kind of file a user may drop from anywhere. */
namespace DamagedFiles
{
    /** A RIFF-style chunk: four-character id, 32-bit little-endian size (the
        payload's, unless declaredSize says otherwise) and the payload, padded
        to an even length. */
    juce::MemoryBlock riffChunk (const char* id, const juce::MemoryBlock& payload, juce::int64 declaredSize = -1);

    /** The payload of a WAV "fmt " chunk. */
    juce::MemoryBlock wavFormat (int formatTag, int numChannels, juce::uint32 sampleRate, int bitsPerSample);

    /** "RIFF", the size of the rest, "WAVE", then the chunks. */
    juce::MemoryBlock wavFile (std::initializer_list<juce::MemoryBlock> chunks);

    /** A plain 16-bit PCM WAV file whose fmt chunk holds the given values and
        whose data chunk holds numFrames of a quiet ramp. */
    juce::MemoryBlock pcmWav (int numChannels, juce::uint32 sampleRate, int bitsPerSample, int numFrames);

    /** An RF64 file of numFrames 16-bit mono frames whose ds64 chunk claims hugeSize bytes of data. */
    juce::MemoryBlock rf64WithHugeSizes (int numFrames, juce::uint64 hugeSize);

    /** A big-endian AIFF file: COMM with the given values, and an SSND chunk
        of numFrames unless withSoundChunk is false. */
    juce::MemoryBlock aiffFile (int numChannels, int bitsPerSample, double sampleRate, int numFrames, bool withSoundChunk);

    /** frames of silence as 16-bit samples: data for a chunk. */
    juce::MemoryBlock silence (int numFrames, int numChannels = 1);

    /** An MP3 with an ID3v2 tag claiming the largest size a tag can have in front of it. */
    juce::MemoryBlock withHugeId3Tag (const juce::MemoryBlock& mp3);

    /** The MP3 with the frame count of its Xing or Info header set; empty when it has none. */
    juce::MemoryBlock withXingFrameCount (const juce::MemoryBlock& mp3, juce::uint32 frameCount);

    /** The first numBytes of the data. */
    juce::MemoryBlock cutAfter (const juce::MemoryBlock& data, size_t numBytes);

    /** Deterministic random bytes. */
    juce::MemoryBlock randomBytes (size_t numBytes, juce::int64 seed);
}
