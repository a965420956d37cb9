#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** Audio files in every format that the program reads, for the tests and for
    seed corpora. libsndfile's own writer makes them all but MP3, which lame
    (on PATH) encodes. Nothing here reports to GoogleTest: failures come back
    as text. */
namespace FormatFixtures
{
    enum class Format
    {
        wavUnsigned8,
        wav16,
        wav24,
        wav32,
        wavFloat,
        wavDouble,
        wavExtensible24,
        wavImaAdpcm,
        wavMsAdpcm,
        wavULaw,
        wavALaw,
        rf64,
        w64,
        aiff16,
        aifcLittleEndian16,
        caf24,
        flac16,
        flac24,
        oggVorbis,
        oggOpus,
        mp3
    };

    /** Every format above. */
    const std::vector<Format>& allFormats();

    /** The enumerator's name, for test output and file names. */
    juce::String nameOf (Format format);

    /** The usual file extension, with its dot. */
    juce::String extensionOf (Format format);

    /** Opus holds only 8, 12, 16, 24 and 48 kHz; MP3 only the MPEG rates up to 48 kHz. */
    bool supportsRate (Format format, double sampleRate);

    /** Writes every channel of the buffer to the file in the format, replacing
        the file. Integer encodings clip at full scale; float ones keep the
        values as they are, NaN and infinity included. Returns an error text,
        empty on success. */
    juce::String writeFormat (const juce::File& file, const juce::AudioBuffer<float>& audio,
                              double sampleRate, Format which);
}
