#include "bank/format/SndfileMetadata.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace Vesk::SndfileMetadata
{

namespace
{
    using juce::String;
    using juce::StringPairArray;
    using juce::WavAudioFormat;

    bool isRiffWave (int format)
    {
        const auto container = format & SF_FORMAT_TYPEMASK;
        return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
    }

    bool isAiff (int format)
    {
        return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    }

    //==============================================================================
    /** A chunk's first bytes, zero-padded to the capacity, and the length that its header gives. */
    struct RawChunk
    {
        juce::MemoryBlock data;
        size_t length = 0;

        juce::uint32 uint32At (size_t offset) const
        {
            return juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
        }

        int int8At (size_t offset) const
        {
            return (int) static_cast<juce::int8> (data[offset]);
        }
    };

    /** The first chunk with this id. Never more than capacity bytes are read,
        whatever the chunk's header claims. */
    std::optional<RawChunk> readRawChunk (SNDFILE* handle, const char* id, size_t capacity)
    {
        SF_CHUNK_INFO wanted {};
        std::strncpy (wanted.id, id, sizeof (wanted.id) - 1);
        wanted.id_size = (unsigned) std::strlen (id);

        const auto* iterator = sf_get_chunk_iterator (handle, &wanted);

        if (iterator == nullptr)
            return std::nullopt;

        SF_CHUNK_INFO sized {};

        if (sf_get_chunk_size (iterator, &sized) != SF_ERR_NO_ERROR)
            return std::nullopt;

        RawChunk chunk { juce::MemoryBlock (capacity, true), sized.datalen };

        SF_CHUNK_INFO contents = wanted;
        contents.datalen = (unsigned) juce::jmin (capacity, chunk.length);
        contents.data = chunk.data.getData();

        if (contents.datalen > 0 && sf_get_chunk_data (iterator, &contents) != SF_ERR_NO_ERROR)
            return std::nullopt;

        return chunk;
    }

    //==============================================================================
    // JUCE's WAV writer takes at most this many loops.
    constexpr size_t maxSamplerLoops = 64;
    constexpr size_t samplerHeaderSize = 36;
    constexpr size_t samplerLoopSize = 24;

    /** The "smpl" chunk field by field, as JUCE's WAV reader lists it. libsndfile's
        SF_INSTRUMENT would lose the loop identifiers and fractions, the
        manufacturer and SMPTE fields, and round the pitch fraction to cents. */
    void addSamplerChunk (StringPairArray& values, const RawChunk& smpl)
    {
        static constexpr const char* headerKeys[] = { "Manufacturer", "Product", "SamplePeriod",
                                                      "MidiUnityNote", "MidiPitchFraction", "SmpteFormat",
                                                      "SmpteOffset", "NumSampleLoops", "SamplerData" };
        static constexpr const char* loopKeys[] = { "Identifier", "Type", "Start", "End", "Fraction", "PlayCount" };

        for (size_t i = 0; i < std::size (headerKeys); ++i)
            values.set (headerKeys[i], String (smpl.uint32At (4 * i)));

        const auto numLoops = juce::jmin ((size_t) smpl.uint32At (28), maxSamplerLoops);

        for (size_t loop = 0; loop < numLoops; ++loop)
        {
            const auto loopStart = samplerHeaderSize + loop * samplerLoopSize;

            if (loopStart + samplerLoopSize > smpl.length)
                break;

            for (size_t field = 0; field < std::size (loopKeys); ++field)
                values.set ("Loop" + String (loop) + loopKeys[field], String (smpl.uint32At (loopStart + 4 * field)));
        }
    }

    void addInstrumentChunk (StringPairArray& values, const RawChunk& inst)
    {
        static constexpr const char* keys[] = { "MidiUnityNote", "Detune", "Gain", "LowNote",
                                                "HighNote", "LowVelocity", "HighVelocity" };

        for (size_t i = 0; i < std::size (keys); ++i)
            values.set (keys[i], String (inst.int8At (i)));
    }

    /** JUCE's WAV reader reports the speaker mask of an extensible format chunk. */
    void addChannelMask (StringPairArray& values, const RawChunk& fmt)
    {
        constexpr juce::uint32 extensibleFormatTag = 0xfffe;
        constexpr size_t extensibleFormatSize = 40;

        if ((fmt.uint32At (0) & 0xffff) == extensibleFormatTag && fmt.length >= extensibleFormatSize)
            values.set ("ChannelMask", String ((int) fmt.uint32At (20)));
    }

    //==============================================================================
    int smplLoopType (int loopMode)
    {
        switch (loopMode)
        {
            case SF_LOOP_ALTERNATING:   return 1;
            case SF_LOOP_BACKWARD:      return 2;
            default:                    return 0;
        }
    }

    /** Loops and unity note of formats whose instrument libsndfile alone decodes (AIFF's INST and MARK chunks). */
    void addInstrumentLoops (StringPairArray& values, const SF_INSTRUMENT& instrument)
    {
        values.set ("MidiUnityNote", String ((int) instrument.basenote));

        // smpl can only tune upwards from the unity note; a negative detune stays in the inst chunk's Detune.
        if (instrument.detune > 0)
            values.set ("MidiPitchFraction", String ((juce::uint32) ((juce::uint64) instrument.detune * 0x100000000ull / 100)));

        int numLoops = 0;

        for (int i = 0; i < juce::jlimit (0, (int) std::size (instrument.loops), instrument.loop_count); ++i)
        {
            const auto& loop = instrument.loops[i];

            if (loop.mode == SF_LOOP_NONE || loop.end <= loop.start)
                continue;

            // libsndfile's loop end is exclusive, smpl's is the last frame of the loop.
            const auto prefix = "Loop" + String (numLoops);
            values.set (prefix + "Identifier", String (numLoops));
            values.set (prefix + "Type", String (smplLoopType (loop.mode)));
            values.set (prefix + "Start", String (loop.start));
            values.set (prefix + "End", String (loop.end - 1));
            values.set (prefix + "PlayCount", String (loop.count));
            ++numLoops;
        }

        values.set ("NumSampleLoops", String (numLoops));
    }

    void addInstrumentRanges (StringPairArray& values, const SF_INSTRUMENT& instrument)
    {
        values.set ("Detune", String ((int) instrument.detune));
        values.set ("Gain", String (instrument.gain));
        values.set ("LowNote", String ((int) instrument.key_lo));
        values.set ("HighNote", String ((int) instrument.key_hi));
        values.set ("LowVelocity", String ((int) instrument.velocity_lo));
        values.set ("HighVelocity", String ((int) instrument.velocity_hi));
    }

    std::optional<SF_INSTRUMENT> getInstrument (SNDFILE* handle)
    {
        SF_INSTRUMENT instrument {};

        if (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) != SF_TRUE)
            return std::nullopt;

        return instrument;
    }

    void addSamplerData (StringPairArray& values, SNDFILE* handle, int format)
    {
        const auto instrument = getInstrument (handle);
        const auto riffWave = isRiffWave (format);

        if (auto smpl = riffWave ? readRawChunk (handle, "smpl", samplerHeaderSize + maxSamplerLoops * samplerLoopSize)
                                 : std::nullopt)
            addSamplerChunk (values, *smpl);
        else if (instrument)
            addInstrumentLoops (values, *instrument);

        // An "inst" chunk appears in an export only when the source had one. For a WAV,
        // libsndfile makes SF_INSTRUMENT from the smpl chunk and fills its ranges with
        // defaults, so only a raw inst chunk counts; an AIFF's comes from its INST chunk.
        if (riffWave)
        {
            constexpr size_t instSize = 7;

            if (auto inst = readRawChunk (handle, "inst", instSize))
                addInstrumentChunk (values, *inst);
            else if (auto upperCaseInst = readRawChunk (handle, "INST", instSize))
                addInstrumentChunk (values, *upperCaseInst);
        }
        else if (isAiff (format) && instrument)
        {
            addInstrumentRanges (values, *instrument);
        }
    }

    //==============================================================================
    void addCues (StringPairArray& values, SNDFILE* handle)
    {
        auto cues = std::make_unique<SF_CUES>();

        if (sf_command (handle, SFC_GET_CUE, cues.get(), sizeof (SF_CUES)) != SF_TRUE || cues->cue_count == 0)
            return;

        const auto numCues = (int) juce::jmin (cues->cue_count, (juce::uint32) std::size (cues->cue_points));
        int numLabels = 0;

        for (int i = 0; i < numCues; ++i)
        {
            const auto& cue = cues->cue_points[i];
            const auto prefix = "Cue" + String (i);
            values.set (prefix + "Identifier", String ((juce::uint32) cue.indx));
            values.set (prefix + "Order", String (cue.position));
            values.set (prefix + "ChunkID", String ((juce::uint32) cue.fcc_chunk));
            values.set (prefix + "ChunkStart", String ((juce::uint32) cue.chunk_start));
            values.set (prefix + "BlockStart", String ((juce::uint32) cue.block_start));
            values.set (prefix + "Offset", String (cue.sample_offset));

            const auto name = String::fromUTF8 (cue.name, (int) strnlen (cue.name, sizeof (cue.name)));

            if (name.isNotEmpty())
            {
                const auto labelPrefix = "CueLabel" + String (numLabels++);
                values.set (labelPrefix + "Identifier", String ((juce::uint32) cue.indx));
                values.set (labelPrefix + "Text", name);
            }
        }

        values.set ("NumCuePoints", String (numCues));

        if (numLabels > 0)
            values.set ("NumCueLabels", String (numLabels));
    }

    //==============================================================================
    // The longest coding history that libsndfile keeps.
    typedef SF_BROADCAST_INFO_VAR (16 * 1024) BroadcastInfo;

    String fixedText (const char* text, size_t capacity)
    {
        return String::fromUTF8 (text, (int) strnlen (text, capacity));
    }

    void addBroadcastExtension (StringPairArray& values, SNDFILE* handle)
    {
        auto info = std::make_unique<BroadcastInfo>();

        if (sf_command (handle, SFC_GET_BROADCAST_INFO, info.get(), sizeof (BroadcastInfo)) != SF_TRUE)
            return;

        const auto timeReference = ((juce::int64) info->time_reference_high << 32) + info->time_reference_low;
        const auto historySize = juce::jmin ((size_t) info->coding_history_size, sizeof (info->coding_history));

        values.set (WavAudioFormat::bwavDescription,     fixedText (info->description, sizeof (info->description)));
        values.set (WavAudioFormat::bwavOriginator,      fixedText (info->originator, sizeof (info->originator)));
        values.set (WavAudioFormat::bwavOriginatorRef,   fixedText (info->originator_reference, sizeof (info->originator_reference)));
        values.set (WavAudioFormat::bwavOriginationDate, fixedText (info->origination_date, sizeof (info->origination_date)));
        values.set (WavAudioFormat::bwavOriginationTime, fixedText (info->origination_time, sizeof (info->origination_time)));
        values.set (WavAudioFormat::bwavTimeReference,   String (timeReference));
        values.set (WavAudioFormat::bwavCodingHistory,   fixedText (info->coding_history, historySize));
    }

    //==============================================================================
    /** libsndfile's text tags and the RIFF INFO ids that JUCE's WAV reader gives the same text under.
        The track number and the genre are left out: libsndfile takes them from a WAV's ITRK and
        IGNR, which JUCE's reader drops, so an export never had them. */
    void addTextTags (StringPairArray& values, SNDFILE* handle)
    {
        static const std::pair<int, const char*> tags[] =
        {
            { SF_STR_TITLE,     WavAudioFormat::riffInfoTitle },
            { SF_STR_ARTIST,    WavAudioFormat::riffInfoArtist },
            { SF_STR_COMMENT,   WavAudioFormat::riffInfoComment2 },
            { SF_STR_COPYRIGHT, WavAudioFormat::riffInfoCopyright },
            { SF_STR_DATE,      WavAudioFormat::riffInfoDateCreated },
            { SF_STR_SOFTWARE,  WavAudioFormat::riffInfoSoftware },
            { SF_STR_ALBUM,     WavAudioFormat::riffInfoProductName }
        };

        for (const auto& [type, key] : tags)
            if (const auto* text = sf_get_string (handle, type))
                values.set (key, String::createStringFromData (text, (int) std::strlen (text)));
    }
}

StringPairArray read (SNDFILE* handle, int format)
{
    StringPairArray values;

    addSamplerData (values, handle, format);
    addCues (values, handle);
    addBroadcastExtension (values, handle);

    // The tags of other containers (FLAC, Ogg, MP3...) stay behind: any
    // metadata at all makes JUCE's WAV writer add a default "smpl" chunk, which
    // would give samples that never had loops a loop header they never had.
    if (isRiffWave (format))
    {
        addTextTags (values, handle);

        if (auto fmt = readRawChunk (handle, "fmt ", 40))
            addChannelMask (values, *fmt);
    }

    return values;
}

} // namespace Vesk::SndfileMetadata
