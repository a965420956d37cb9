/*
 * Writes a buffer of audio to a file in a chosen format, driven by one table that ties each format
 * to its name, extension and libsndfile code. writeFormat first checks the rate, then sends MP3
 * through a temporary WAV and the encoder, and the other formats straight to libsndfile. Errors
 * travel back as text through each layer, with an empty string for success. The list of formats is
 * built from the same table, so a new row shows up there too, but special rate limits live in
 * supportsRate.
 */
#include "FormatFixtures.h"
#include "TestFixtures.h"

#include <sndfile.h>

namespace FormatFixtures
{

namespace
{
    // One row of the table below. The extension is for callers naming files; libsndfile goes by
    // sndfileFormat, which joins a container and an encoding.
    struct FormatEntry
    {
        Format format;
        const char* name;
        const char* extension;
        int sndfileFormat; // 0 where libsndfile does not write it
    };

    // Rows are found by their format field, so their order need not follow the enum, but it is the
    // order that allFormats returns. An enumerator without a row would end in entryOf's assertion.
    constexpr FormatEntry entries[] =
    {
        { Format::wavUnsigned8,       "wavUnsigned8",       ".wav",  SF_FORMAT_WAV   | SF_FORMAT_PCM_U8 },
        { Format::wav16,              "wav16",              ".wav",  SF_FORMAT_WAV   | SF_FORMAT_PCM_16 },
        { Format::wav24,              "wav24",              ".wav",  SF_FORMAT_WAV   | SF_FORMAT_PCM_24 },
        { Format::wav32,              "wav32",              ".wav",  SF_FORMAT_WAV   | SF_FORMAT_PCM_32 },
        { Format::wavFloat,           "wavFloat",           ".wav",  SF_FORMAT_WAV   | SF_FORMAT_FLOAT },
        { Format::wavDouble,          "wavDouble",          ".wav",  SF_FORMAT_WAV   | SF_FORMAT_DOUBLE },
        { Format::wavExtensible24,    "wavExtensible24",    ".wav",  SF_FORMAT_WAVEX | SF_FORMAT_PCM_24 },
        { Format::wavImaAdpcm,        "wavImaAdpcm",        ".wav",  SF_FORMAT_WAV   | SF_FORMAT_IMA_ADPCM },
        { Format::wavMsAdpcm,         "wavMsAdpcm",         ".wav",  SF_FORMAT_WAV   | SF_FORMAT_MS_ADPCM },
        { Format::wavULaw,            "wavULaw",            ".wav",  SF_FORMAT_WAV   | SF_FORMAT_ULAW },
        { Format::wavALaw,            "wavALaw",            ".wav",  SF_FORMAT_WAV   | SF_FORMAT_ALAW },
        { Format::rf64,               "rf64",               ".rf64", SF_FORMAT_RF64  | SF_FORMAT_PCM_24 },
        { Format::w64,                "w64",                ".w64",  SF_FORMAT_W64   | SF_FORMAT_PCM_16 },
        { Format::aiff16,             "aiff16",             ".aiff", SF_FORMAT_AIFF  | SF_FORMAT_PCM_16 },
        // Little-endian PCM only fits AIFC ("sowt"), as macOS writes it.
        { Format::aifcLittleEndian16, "aifcLittleEndian16", ".aifc", SF_FORMAT_AIFF  | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE },
        { Format::caf24,              "caf24",              ".caf",  SF_FORMAT_CAF   | SF_FORMAT_PCM_24 },
        { Format::flac16,             "flac16",             ".flac", SF_FORMAT_FLAC  | SF_FORMAT_PCM_16 },
        { Format::flac24,             "flac24",             ".flac", SF_FORMAT_FLAC  | SF_FORMAT_PCM_24 },
        { Format::oggVorbis,          "oggVorbis",          ".ogg",  SF_FORMAT_OGG   | SF_FORMAT_VORBIS },
        { Format::oggOpus,            "oggOpus",            ".opus", SF_FORMAT_OGG   | SF_FORMAT_OPUS },
        { Format::mp3,                "mp3",                ".mp3",  0 }
    };

    const FormatEntry& entryOf (Format format)
    {
        for (const auto& entry : entries)
            if (entry.format == format)
                return entry;

        // Reached only by a format without a row. The first row is returned so that release
        // builds, where the assertion does nothing, still have a valid reference.
        jassertfalse;
        return entries[0];
    }

    bool isFloatEncoding (int sndfileFormat)
    {
        // The mask drops the container and byte order bits and leaves the encoding, so the test
        // holds for a float encoding in any container.
        const auto encoding = sndfileFormat & SF_FORMAT_SUBMASK;
        return encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
    }

    std::vector<float> interleave (const juce::AudioBuffer<float>& audio)
    {
        const auto channels = audio.getNumChannels();
        std::vector<float> frames ((size_t) (channels * audio.getNumSamples()));

        // Channel c of frame i lands at i * channels + c: in stereo, the right sample of frame 3
        // goes to index 7.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                frames[(size_t) (i * channels + c)] = audio.getSample (c, i);

        return frames;
    }

    juce::String writeWithSndfile (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                   double sampleRate, int sndfileFormat)
    {
        file.deleteFile();

        SF_INFO info {};
        info.samplerate = juce::roundToInt (sampleRate);
        info.channels = audio.getNumChannels();
        info.format = sndfileFormat;

        auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

        // There is no handle to ask after a failed open, so libsndfile is asked for its last
        // general error with a null one.
        if (handle == nullptr)
            return "libsndfile cannot write " + file.getFileName() + ": " + sf_strerror (nullptr);

        // Without clipping, a full-scale +1.0 wraps round to the most negative integer.
        sf_command (handle, SFC_SET_CLIPPING, nullptr, isFloatEncoding (sndfileFormat) ? SF_FALSE : SF_TRUE);

        // In blocks: libsndfile 1.2.0's Vorbis encoder overflows the stack on a few million frames at once.
        constexpr int blockFrames = 16384;
        const auto frames = interleave (audio);
        sf_count_t written = 0;

        // The count is in frames but the pointer moves in samples, hence the factor of channels.
        // 40000 frames go out as 16384, 16384 and 7232.
        for (int start = 0; start < audio.getNumSamples(); start += blockFrames)
            written += sf_writef_float (handle, frames.data() + (size_t) start * (size_t) info.channels,
                                        juce::jmin (blockFrames, audio.getNumSamples() - start));

        // The text has to be copied before sf_close, which ends the handle's life.
        const juce::String error = sf_strerror (handle);
        sf_close (handle);

        // The sum over all blocks is checked once here, so a short write in any block is reported.
        if (written != audio.getNumSamples())
            return "libsndfile wrote " + juce::String (written) + " frames of " + juce::String (audio.getNumSamples())
                   + " to " + file.getFileName() + ": " + error;

        return {};
    }

    // The encoder reads a file, so the audio passes through a 16-bit WAV first. Values beyond full
    // scale are therefore clipped before the encoder sees them.
    juce::String writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        // The suffix keeps this file apart from a WAV with the same stem: kick.mp3 uses
        // kick-lame-input.wav and leaves kick.wav alone.
        const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-lame-input.wav");
        auto error = writeWithSndfile (wav, audio, sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

        if (error.isEmpty())
        {
            file.deleteFile();
            error = TestFixtures::encodeMp3 (wav, file);
        }

        // Runs whether or not the encoding worked, so no input file is left beside the result.
        wav.deleteFile();
        return error;
    }
}

const std::vector<Format>& allFormats()
{
    // Built on the first call and kept for the rest of the program, so callers may hold on to the
    // reference.
    static const std::vector<Format> formats = []
    {
        std::vector<Format> all;

        for (const auto& entry : entries)
            all.push_back (entry.format);

        return all;
    }();

    return formats;
}

juce::String nameOf (Format format)
{
    return entryOf (format).name;
}

juce::String extensionOf (Format format)
{
    return entryOf (format).extension;
}

bool supportsRate (Format format, double sampleRate)
{
    // Rounded the same way as the rate given to libsndfile, so the check and the file agree.
    const auto rate = juce::roundToInt (sampleRate);

    if (format == Format::oggOpus)
        return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;

    if (format == Format::mp3)
        return juce::Array<int> { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }.contains (rate);

    // No limit is checked for the other formats; a rate that libsndfile refuses comes back as its
    // own error from the write.
    return true;
}

juce::String writeFormat (const juce::File& file, const juce::AudioBuffer<float>& audio,
                          double sampleRate, Format which)
{
    // Checked before anything is deleted, so a refused rate leaves an existing file as it was.
    if (! supportsRate (which, sampleRate))
        return nameOf (which) + " cannot hold " + juce::String (sampleRate) + " Hz";

    // MP3 must branch off here, as its table row holds 0 and gives libsndfile nothing to write.
    if (which == Format::mp3)
        return writeMp3 (file, audio, sampleRate);

    return writeWithSndfile (file, audio, sampleRate, entryOf (which).sndfileFormat);
}

} // namespace FormatFixtures
