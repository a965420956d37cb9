#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// libsndfile's types, kept out of the program's headers.
struct sf_private_tag;
struct SF_INFO;

namespace Vesk
{

/** The input stream as libsndfile sees it (defined with the reader). */
struct SndfileStreamView;

/** Why a stream could not be opened as audio. */
enum class SndfileOpenError
{
    none,
    notAudio,             ///< no format that libsndfile knows
    unsupportedEncoding,  ///< a known container holding an encoding that libsndfile cannot decode
    damaged               ///< a known format whose header is malformed or cut short
};

//==============================================================================
/** Reads one audio stream through libsndfile.

    Opening fills sampleRate, numChannels, bitsPerSample, usesFloatingPointData,
    metadataValues and lengthInSamples. lengthInSamples is the header's word for
    it and is not trusted here: reads go on as long as the decoder gives frames,
    and framesDecodedByLastRead() tells where the data really ended.

    Integer sources (integer PCM, FLAC, ADPCM, u-law, A-law) are read as
    left-justified 32-bit integers, as JUCE's own readers give them, so that
    AudioFormatReader::read and readMaxLevels convert them exactly as they
    convert a JUCE reader's. Float sources and lossy codecs are read as floats;
    NaN and infinity come out as 0.

    metadataValues holds the source's loops, instrument, cue points, broadcast
    extension and text tags under the keys that JUCE's WAV writer turns into
    chunks, with the values that JUCE's WAV reader gives (SndfileMetadata.h).

    Sequential reads go straight on; any other read seeks first, except in Ogg
    Vorbis, where it decodes on from the start or from the current frame,
    because libsndfile 1.2.0 lands Vorbis seeks on the wrong frames.

    Each reader has its own decoder and stream. Different readers may be used on
    different threads at once, but one reader only on one thread at a time; the
    reader's own functions are all called on the thread that reads.
*/
class SndfileReader : public juce::AudioFormatReader
{
public:
    ~SndfileReader() override;

    /** The file type in plain words: "WAV", "RF64", "W64", "AIFF", "AIFC", "CAF", "FLAC", "Ogg", "MP3"... */
    juce::String getContainerName() const;

    /** How the audio is stored: "16-bit PCM", "32-bit float", "IMA ADPCM", "FLAC 24-bit", "Vorbis"... */
    juce::String getEncodingName() const;

    /** The frames that the decoder really gave in the last readSamples call.
        Fewer than were asked once the data has ended; the rest was zero-filled. */
    int framesDecodedByLastRead() const noexcept     { return framesDecoded; }

    /** True once libsndfile has reported an error while decoding (damaged data) since opening. */
    bool hasDecodeError() const noexcept             { return decodeErrorSeen; }

    /** Fills the destination from the decoder. Frames past the end of the real
        data are zero, whatever lengthInSamples says. Returns false only when
        the decoder reported an error during this read. */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    friend class SndfileAudioFormat;

    SndfileReader (juce::InputStream* stream, std::unique_ptr<SndfileStreamView> streamView,
                   sf_private_tag* handle, const SF_INFO& info, bool isAifc);

    bool moveDecoderTo (juce::int64 frame);
    bool seekDecoder (juce::int64 frame);

    /** Decodes into the destination, or discards when it has no channels; returns the frames the decoder gave. */
    juce::int64 decodeFrames (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 numFrames);

    template <typename Sample>
    juce::int64 decode (std::vector<Sample>& chunk, int* const* destChannels, int numDestChannels,
                        int startOffsetInDestBuffer, juce::int64 numFrames);

    std::unique_ptr<SndfileStreamView> streamView;
    sf_private_tag* const handle;
    const int format;
    const bool isAifc;
    const bool seeksExactly;

    // Interleaved frames from the decoder, allocated at the first read.
    std::vector<int> intChunk;
    std::vector<float> floatChunk;

    juce::int64 decoderPosition = 0;
    int framesDecoded = 0;
    bool readFailed = false;
    bool decodeErrorSeen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileReader)
};

//==============================================================================
/** The program's reader of every audio file it takes in, backed by libsndfile:
    WAV (PCM, float, extensible, ADPCM, u-law, A-law), RF64, W64, AIFF/AIFC,
    CAF, FLAC, Ogg Vorbis, Ogg Opus and MP3 (gapless). It writes nothing.

    Any thread may open readers; opening is serialised inside, because
    libsndfile reports a failed open through process-wide state.
*/
class SndfileAudioFormat : public juce::AudioFormat
{
public:
    SndfileAudioFormat();

    struct OpenResult
    {
        std::unique_ptr<SndfileReader> reader;
        SndfileOpenError error = SndfileOpenError::none;
    };

    /** Opens the stream with libsndfile, reading it from its current position
        on. On success the reader owns the stream; on failure it is deleted. */
    static OpenResult open (std::unique_ptr<juce::InputStream> stream);

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;

    /** Always nullptr: the program writes its files with JUCE's writers. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override     { return true; }
    bool canDoMono() override       { return true; }

private:
    static OpenResult openKeepingStreamOnFailure (std::unique_ptr<juce::InputStream>& stream);
};

} // namespace Vesk
