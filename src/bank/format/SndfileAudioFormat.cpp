/*
 * Decodes audio through libsndfile, which reads a JUCE stream by way of callbacks. Opening probes
 * the header for AIFC, opens the handle under a lock and, on failure, sorts the error into not
 * audio, unsupported or damaged; on success the reader takes over stream, view and handle. A read
 * moves the decoder to the wanted frame, decodes interleaved chunks, spreads them over the
 * destination channels and clears what was not filled. Successive reads share decoderPosition,
 * which is -1 when unknown and spares a seek when a read follows on from the last.
 */
#include "bank/format/SndfileAudioFormat.h"
#include "bank/format/SndfileMetadata.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace Vesk
{

/** Positions that libsndfile asks for count from where the stream stood when it was opened. */
struct SndfileStreamView
{
    // Not owned here: the reader that holds the view also owns the stream, through its base class.
    juce::InputStream& stream;
    const juce::int64 origin;
};

namespace
{
    const char* const audioFileFormatName = "Audio file";

    // Frames decoded per libsndfile call: a fixed size, so that no header field decides an allocation.
    constexpr int chunkFrames = 4096;

    //==============================================================================
    SndfileStreamView& viewOf (void* userData)
    {
        return *static_cast<SndfileStreamView*> (userData);
    }

    sf_count_t getStreamLength (void* userData)
    {
        auto& view = viewOf (userData);
        const auto total = view.stream.getTotalLength();
        // A negative total means an unknown length and is passed on unshifted. A stream of 1000
        // bytes opened at 200 has a length of 800.
        return total < 0 ? total : total - view.origin;
    }

    sf_count_t seekStream (sf_count_t offset, int whence, void* userData)
    {
        auto& view = viewOf (userData);
        // Each base is an absolute stream position, so the target is too. With an origin of 100,
        // SEEK_SET to 20 goes to 120 and reports 20.
        const auto base = whence == SEEK_CUR ? view.stream.getPosition()
                        : whence == SEEK_END ? view.stream.getTotalLength()
                                             : view.origin;
        const auto target = base + offset;

        if (target < view.origin || ! view.stream.setPosition (target))
            return -1;

        // The position is read back because a stream may clamp it, as one does that is asked to go
        // past its end.
        return view.stream.getPosition() - view.origin;
    }

    sf_count_t readStream (void* destination, sf_count_t numBytes, void* userData)
    {
        auto& stream = viewOf (userData).stream;
        auto* bytes = static_cast<char*> (destination);
        sf_count_t done = 0;

        // JUCE streams count in int, so a larger request is split. Short reads are followed by
        // another until the stream gives nothing; a total below numBytes then tells libsndfile
        // that the data has ended.
        while (done < numBytes)
        {
            const auto wanted = (int) juce::jmin (numBytes - done, (sf_count_t) std::numeric_limits<int>::max());
            const auto got = stream.read (bytes + done, wanted);

            if (got <= 0)
                break;

            done += got;
        }

        return done;
    }

    // Fills the write slot of the callback table; handles are opened with SFM_READ, and 0 says
    // that nothing was written.
    sf_count_t refuseWrite (const void*, sf_count_t, void*)
    {
        return 0;
    }

    sf_count_t tellStream (void* userData)
    {
        auto& view = viewOf (userData);
        return view.stream.getPosition() - view.origin;
    }

    // The order is that of SF_VIRTUAL_IO's members: length, seek, read, write, tell.
    SF_VIRTUAL_IO streamCallbacks { getStreamLength, seekStream, readStream, refuseWrite, tellStream };

    //==============================================================================
    // libsndfile reports a failed open through a process-wide error number.
    std::mutex openMutex;

    struct OpenedHandle
    {
        SNDFILE* handle = nullptr;
        SF_INFO info {};
        int error = SF_ERR_NO_ERROR;
    };

    OpenedHandle openHandle (SndfileStreamView& view)
    {
        // Held over both the open and sf_error (nullptr), so that another thread's open cannot
        // replace the error number in between.
        const std::scoped_lock lock (openMutex);

        // Its initialisers zero info, as libsndfile wants the format field at 0 when it opens for
        // reading.
        OpenedHandle opened;
        opened.handle = sf_open_virtual (&streamCallbacks, SFM_READ, &opened.info, &view);
        opened.error = opened.handle == nullptr ? sf_error (nullptr) : SF_ERR_NO_ERROR;
        return opened;
    }

    //==============================================================================
    constexpr int chunkName (const char* name) noexcept
    {
        // Packs the four characters in the byte order that readInt uses, so that chunk ids compare
        // as ints: "RIFF" becomes 0x46464952.
        return (int) juce::ByteOrder::littleEndianInt (name);
    }

    bool startsAsAifc (juce::InputStream& stream, juce::int64 origin)
    {
        char header[12] {};
        const auto isAifc = stream.read (header, sizeof (header)) == (int) sizeof (header)
                            && std::memcmp (header, "FORM", 4) == 0
                            && std::memcmp (header + 8, "AIFC", 4) == 0;
        // Put back whatever the outcome, so that the open that follows finds the header from its
        // first byte.
        stream.setPosition (origin);
        return isAifc;
    }

    /** The format tag of a RIFF or RF64 WAVE stream's "fmt " chunk (the sub-format's
        for an extensible one), when the stream is one and has such a chunk. */
    std::optional<int> findWavFormatTag (juce::InputStream& stream, juce::int64 origin)
    {
        // Bounds the walk, so that a stream of many tiny chunks before the format cannot keep it
        // going for long.
        constexpr int maxChunksBeforeFormat = 64;
        constexpr juce::uint32 minFormatSize = 16, minExtensibleSize = 26;
        constexpr int extensibleTag = 0xfffe;

        stream.setPosition (origin);
        const auto container = stream.readInt();
        stream.skipNextBytes (4);

        if ((container != chunkName ("RIFF") && container != chunkName ("RF64")) || stream.readInt() != chunkName ("WAVE"))
            return std::nullopt;

        for (int i = 0; i < maxChunksBeforeFormat && ! stream.isExhausted(); ++i)
        {
            const auto id = stream.readInt();
            // Unsigned, so that a size above 2 GiB does not turn negative and send the walk
            // backwards.
            const auto size = (juce::uint32) stream.readInt();
            // RIFF pads chunks to an even length: data of 27 bytes starting at 20 is followed by
            // the next chunk at 48.
            const auto next = stream.getPosition() + size + (size & 1);

            if (id == chunkName ("fmt "))
            {
                if (size < minFormatSize)
                    return std::nullopt;

                auto tag = (int) (juce::uint16) stream.readShort();

                // An extensible chunk too short to hold a sub-format keeps the tag 0xfffe, which
                // namesUnknownWavEncoding counts as decodable.
                if (tag == extensibleTag && size >= minExtensibleSize)
                {
                    // The sub-format starts 24 bytes into the chunk: 2 bytes of tag are read and
                    // 22 skipped. Its first 2 bytes hold the tag, hence the minimum size of 26.
                    stream.skipNextBytes (22);
                    tag = (int) (juce::uint16) stream.readShort();
                }

                return tag;
            }

            stream.setPosition (next);
        }

        return std::nullopt;
    }

    /** libsndfile calls a WAV of an encoding it does not know malformed, like one whose format chunk is broken. */
    bool namesUnknownWavEncoding (juce::InputStream& stream, juce::int64 origin)
    {
        static constexpr int decodableTags[] = { 0x0001 /* PCM */, 0x0002 /* MS ADPCM */, 0x0003 /* float */,
                                                 0x0006 /* A-law */, 0x0007 /* u-law */, 0x0011 /* IMA ADPCM */,
                                                 0x0031 /* GSM 6.10 */, 0x0038 /* NMS ADPCM */, 0x0040 /* G.721 */,
                                                 0xfffe /* extensible */ };

        const auto tag = findWavFormatTag (stream, origin);
        // Without a tag the answer is no, so a WAV that lacks a usable format chunk is not taken
        // for one of an unknown encoding.
        return tag && std::find (std::begin (decodableTags), std::end (decodableTags), *tag) == std::end (decodableTags);
    }

    SndfileOpenError classifyOpenFailure (int error, bool isAifc, juce::InputStream& stream, juce::int64 origin)
    {
        // libsndfile's own number for "File contains data in an unimplemented format", missing
        // from its public list. It gives it for an AIFC compression that it lacks, but also for
        // a FLAC cut inside its header.
        constexpr int unimplementedFormat = 18;

        if (error == SF_ERR_UNRECOGNISED_FORMAT)
            return SndfileOpenError::notAudio;

        // The stream is read again only when the error number does not settle the matter. A WAV
        // with the tag 0x0161 then counts as unsupported, one with 0x0001 as damaged.
        if (error == SF_ERR_UNSUPPORTED_ENCODING || (error == unimplementedFormat && isAifc)
             || namesUnknownWavEncoding (stream, origin))
            return SndfileOpenError::unsupportedEncoding;

        return SndfileOpenError::damaged;
    }

    //==============================================================================
    int encodingOf (int format)         { return format & SF_FORMAT_SUBMASK; }
    int containerOf (int format)        { return format & SF_FORMAT_TYPEMASK; }

    // Decides which of the two libsndfile read calls serves the file. The lossy decoders listed
    // here are read as float, so peaks beyond full scale are not clipped on the way.
    bool decodesToFloat (int format)
    {
        switch (encodingOf (format))
        {
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
            case SF_FORMAT_VORBIS:
            case SF_FORMAT_OPUS:
            case SF_FORMAT_MPEG_LAYER_I:
            case SF_FORMAT_MPEG_LAYER_II:
            case SF_FORMAT_MPEG_LAYER_III:
                return true;
            default:
                return false;
        }
    }

    /** The source's own resolution, or what the decoder gives for a compressed one. */
    unsigned int bitsPerSampleOf (int format)
    {
        // The default gives 32 for encodings decoded to float, such as Vorbis, and 16 for the
        // rest, such as 16-bit PCM or A-law. Double needs its own case: it is read as 32-bit
        // float, yet its source has 64 bits.
        switch (encodingOf (format))
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_DPCM_8:      return 8;
            case SF_FORMAT_DWVW_12:     return 12;
            case SF_FORMAT_ALAC_20:     return 20;
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_DWVW_24:
            case SF_FORMAT_ALAC_24:     return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_ALAC_32:     return 32;
            case SF_FORMAT_DOUBLE:      return 64;
            default:                    return decodesToFloat (format) ? 32 : 16;
        }
    }

    /** libsndfile's own name for a container or an encoding it knows that the program does not name. */
    juce::String libsndfileName (int formatPart)
    {
        SF_FORMAT_INFO info { formatPart, nullptr, nullptr };

        // This query needs no open file, hence the null handle; a format part that libsndfile does
        // not know gives a non-zero result.
        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
            return info.name;

        return "Unknown";
    }
}

//==============================================================================
SndfileReader::SndfileReader (juce::InputStream* stream, std::unique_ptr<SndfileStreamView> view,
                              sf_private_tag* sndfileHandle, const SF_INFO& info, bool aifc)
    : juce::AudioFormatReader (stream, audioFileFormatName),
      streamView (std::move (view)),
      handle (sndfileHandle),
      format (info.format),
      isAifc (aifc),
      // libsndfile 1.2.0 lands many Ogg Vorbis seeks on the wrong frames, yet decodes them right from the start on.
      seeksExactly (encodingOf (info.format) != SF_FORMAT_VORBIS)
{
    sampleRate = info.samplerate;
    numChannels = (unsigned int) info.channels;
    lengthInSamples = info.frames;
    // Tells JUCE's callers that the int buffers hold float bits, and tells decodeFrames which
    // chunk to use.
    usesFloatingPointData = decodesToFloat (format);
    bitsPerSample = bitsPerSampleOf (format);
    metadataValues = SndfileMetadata::read (handle, format);
}

SndfileReader::~SndfileReader()
{
    // Closed before the base class deletes the stream that libsndfile reads.
    sf_close (handle);
}

juce::String SndfileReader::getContainerName() const
{
    switch (containerOf (format))
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:   return "WAV";
        case SF_FORMAT_RF64:    return "RF64";
        case SF_FORMAT_W64:     return "W64";
        // libsndfile reports one container type for both, so the header probe made at opening
        // decides the name.
        case SF_FORMAT_AIFF:    return isAifc ? "AIFC" : "AIFF";
        case SF_FORMAT_CAF:     return "CAF";
        case SF_FORMAT_FLAC:    return "FLAC";
        case SF_FORMAT_OGG:     return "Ogg";
        case SF_FORMAT_MPEG:    return encodingOf (format) == SF_FORMAT_MPEG_LAYER_III ? "MP3" : "MPEG";
        default:                return libsndfileName (containerOf (format));
    }
}

juce::String SndfileReader::getEncodingName() const
{
    const auto bits = juce::String (bitsPerSample) + "-bit";

    // Asked before the encoding, because libsndfile gives FLAC a plain PCM one: a 24-bit file
    // would otherwise be named "24-bit PCM" instead of "FLAC 24-bit".
    if (containerOf (format) == SF_FORMAT_FLAC)
        return "FLAC " + bits;

    switch (encodingOf (format))
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:          return bits + " PCM";
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:          return bits + " float";
        case SF_FORMAT_ALAC_16:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
        case SF_FORMAT_ALAC_32:         return "ALAC " + bits;
        case SF_FORMAT_ULAW:            return "u-law";
        case SF_FORMAT_ALAW:            return "A-law";
        case SF_FORMAT_IMA_ADPCM:       return "IMA ADPCM";
        case SF_FORMAT_MS_ADPCM:        return "MS ADPCM";
        case SF_FORMAT_GSM610:          return "GSM 6.10";
        case SF_FORMAT_VORBIS:          return "Vorbis";
        case SF_FORMAT_OPUS:            return "Opus";
        case SF_FORMAT_MPEG_LAYER_I:    return "MPEG layer I";
        case SF_FORMAT_MPEG_LAYER_II:   return "MPEG layer II";
        case SF_FORMAT_MPEG_LAYER_III:  return "MPEG layer III";
        default:                        return libsndfileName (encodingOf (format));
    }
}

//==============================================================================
namespace
{
    void storeSample (int* destination, int sample)
    {
        *destination = sample;
    }

    // Float data travels in the int buffers bit for bit, as JUCE's readers pass it.
    void storeSample (int* destination, float sample)
    {
        // NaN and infinity become silence, as a single one would spoil every sum it enters.
        const auto finite = std::isfinite (sample) ? sample : 0.0f;
        std::memcpy (destination, &finite, sizeof (finite));
    }

    sf_count_t readFrames (SNDFILE* handle, int* frames, sf_count_t numFrames)
    {
        // libsndfile scales integers to the full 32-bit range, which JUCE expects of a reader: a
        // 16-bit sample of 1 arrives as 65536.
        return sf_readf_int (handle, frames, numFrames);
    }

    sf_count_t readFrames (SNDFILE* handle, float* frames, sf_count_t numFrames)
    {
        return sf_readf_float (handle, frames, numFrames);
    }

    // The end channel is exclusive and null channels are skipped. Int zeros are also the bits of
    // 0.0f, so one fill serves both kinds of data.
    void clearFrames (int* const* destChannels, int firstChannel, int endChannel, int startOffset, int numFrames)
    {
        if (numFrames <= 0)
            return;

        for (int channel = firstChannel; channel < endChannel; ++channel)
            if (auto* destination = destChannels[channel])
                std::fill_n (destination + startOffset, numFrames, 0);
    }
}

// Decodes onwards from where the decoder stands and returns the frames it got: 10000 are asked for
// as 4096, 4096 and 1808. The chunk is interleaved, so in stereo channel 1 of frame 3 lies at
// index 7. numDestChannels must not exceed the source's channels, or the index would run into the
// next frame; readSamples sees to that.
template <typename Sample>
juce::int64 SndfileReader::decode (std::vector<Sample>& chunk, int* const* destChannels, int numDestChannels,
                                   int startOffsetInDestBuffer, juce::int64 numFrames)
{
    const auto channels = (int) numChannels;
    // The size is the same at each call of a reader, so the memory is allocated once and then
    // reused.
    chunk.resize ((size_t) chunkFrames * (size_t) channels);

    juce::int64 done = 0;

    while (done < numFrames)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) chunkFrames, numFrames - done);
        const auto got = (int) juce::jmax ((sf_count_t) 0, readFrames (handle, chunk.data(), wanted));

        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* destination = destChannels[channel])
                for (int frame = 0; frame < got; ++frame)
                    storeSample (destination + startOffsetInDestBuffer + done + frame,
                                 chunk[(size_t) (frame * channels + channel)]);

        done += got;
        decoderPosition += got;

        // Looked at after the frames that did arrive are stored and counted, so a failure part of
        // the way keeps them.
        if (sf_error (handle) != SF_ERR_NO_ERROR)
        {
            readFailed = true;
            // Where a failing decoder stands is unknown: the next read seeks.
            decoderPosition = -1;
            break;
        }

        // Fewer frames without an error mean the end of the audio, which is not a failure.
        if (got < wanted)
            break;
    }

    return done;
}

juce::int64 SndfileReader::decodeFrames (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 numFrames)
{
    return usesFloatingPointData ? decode (floatChunk, destChannels, numDestChannels, startOffsetInDestBuffer, numFrames)
                                 : decode (intChunk, destChannels, numDestChannels, startOffsetInDestBuffer, numFrames);
}

bool SndfileReader::seekDecoder (juce::int64 frame)
{
    // sf_seek returns the frame it reached, or -1. Anything but the wanted frame makes the
    // position unknown, so that no later read trusts it.
    const auto landed = sf_seek (handle, frame, SEEK_SET) == frame;
    decoderPosition = landed ? frame : -1;
    return landed;
}

bool SndfileReader::moveDecoderTo (juce::int64 frame)
{
    if (frame == decoderPosition)
        return true;

    if (frame < 0)
        return false;

    if (seeksExactly)
        return seekDecoder (frame);

    // Where seeks are inexact the decoder goes forwards only. A target behind it, or an unknown
    // position, means starting again from frame 0.
    if ((decoderPosition < 0 || frame < decoderPosition) && ! seekDecoder (0))
        return false;

    const auto framesToSkip = frame - decoderPosition;
    // Decodes into no channels, just to advance: from 1000 to 5000 it drops 4000 frames. A smaller
    // count means that the audio ended or failed first, so the target was not reached.
    return decodeFrames (nullptr, 0, 0, framesToSkip) == framesToSkip;
}

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    const auto decodedChannels = juce::jmin (numDestChannels, (int) numChannels);
    // Reset before the move, since skipping forwards decodes as well and may set it.
    readFailed = false;
    framesDecoded = 0;

    if (numSamples > 0 && moveDecoderTo (startSampleInFile))
        framesDecoded = (int) decodeFrames (destChannels, decodedChannels, startOffsetInDestBuffer, numSamples);

    // readFailed speaks of this read alone, while decodeErrorSeen stays set through later reads.
    decodeErrorSeen = decodeErrorSeen || readFailed;

    // Clears the undecoded tail of the source's channels, then the whole of the channels that the
    // source lacks. If 600 of 1000 frames of a mono file arrive for two channels, frames 600 to
    // 999 of the first and all 1000 of the second become 0.
    clearFrames (destChannels, 0, decodedChannels, startOffsetInDestBuffer + framesDecoded, numSamples - framesDecoded);
    clearFrames (destChannels, decodedChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
    return ! readFailed;
}

//==============================================================================
SndfileAudioFormat::SndfileAudioFormat()
    : juce::AudioFormat (audioFileFormatName, juce::StringArray { ".wav", ".bwf", ".rf64", ".w64", ".aif", ".aiff", ".aifc",
                                                         ".caf", ".flac", ".ogg", ".oga", ".opus", ".mp3" })
{
}

// Takes the stream by reference so that ownership moves on success alone: the caller's pointer is
// then empty. After a failure the caller still has the stream, back where it stood.
SndfileAudioFormat::OpenResult SndfileAudioFormat::openKeepingStreamOnFailure (std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return { nullptr, SndfileOpenError::notAudio };

    // On the heap, because libsndfile keeps the view's address as long as the handle lives; it
    // must not change when the reader takes the view over.
    auto view = std::make_unique<SndfileStreamView> (SndfileStreamView { *stream, stream->getPosition() });
    const auto isAifc = startsAsAifc (*stream, view->origin);
    const auto opened = openHandle (*view);

    if (opened.handle == nullptr)
    {
        const auto error = classifyOpenFailure (opened.error, isAifc, *stream, view->origin);
        // Comes after the classification, which may have moved the stream while looking for a
        // format tag.
        stream->setPosition (view->origin);
        return { nullptr, error };
    }

    std::unique_ptr<SndfileReader> reader (new SndfileReader (stream.release(), std::move (view),
                                                              opened.handle, opened.info, isAifc));
    return { std::move (reader), SndfileOpenError::none };
}

// The stream is this function's own, so a failed opening deletes it on return.
SndfileAudioFormat::OpenResult SndfileAudioFormat::open (std::unique_ptr<juce::InputStream> stream)
{
    return openKeepingStreamOnFailure (stream);
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    std::unique_ptr<juce::InputStream> stream (sourceStream);
    auto result = openKeepingStreamOnFailure (stream);

    // Gives the stream back to a caller that wants to keep it; otherwise the unique_ptr deletes
    // it. After a successful opening the pointer is already empty.
    if (result.reader == nullptr && ! deleteStreamIfOpeningFails)
        stream.release();

    return result.reader.release();
}

juce::AudioFormatWriter* SndfileAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                              const juce::StringPairArray&, int)
{
    // Null is how a JUCE format says that it cannot write.
    return nullptr;
}

juce::Array<int> SndfileAudioFormat::getPossibleSampleRates()
{
    // Opening does not consult this list: a reader takes its rate from the file, whatever it is.
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::Array<int> SndfileAudioFormat::getPossibleBitDepths()
{
    return { 8, 16, 24, 32 };
}

} // namespace Vesk
