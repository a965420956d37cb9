#pragma once

#include "bank/convert/ConversionOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Vesk
{

/** Frees what allocateKeptChunk allocated. */
struct KeptChunkDeleter
{
    void operator() (void* chunk) const    { std::free (chunk); }
};

/** DecodedFrames::bytesPerChunk bytes, uninitialised, on a 2 MiB boundary,
    which the kernel may back with huge pages: faulting in hundreds of
    megabytes 4 KiB at a time costs about as much as decoding them again.
    Throws std::bad_alloc when there is no memory. */
void* allocateKeptChunk();

/** A source's frames as its reader decoded them while loading, kept in
    memory so that an export reads them from there instead of decoding the
    file a second time.

    They are held exactly as the reader gave them: left-justified 32-bit
    integers for an integer source, the bits of floats for a float source.
    A reader over them therefore hands AudioFormatReader::read the very values
    that the file's reader would, and a conversion from them writes the same
    bytes. Filled while loading, on one thread; read-only afterwards, when
    readers on any threads may share it.
*/
class DecodedFrames
{
public:
    /** The reader decodes straight into the held memory, this many frames at a time. */
    static constexpr int framesPerRead = 16384;

    /** Memory is taken in chunks of this size (see allocateKeptChunk). */
    static constexpr juce::int64 bytesPerChunk = 4 * 1024 * 1024;

    /** Empty frames in the format of the reader that will decode them. */
    explicit DecodedFrames (const juce::AudioFormatReader& source);

    /** The frames of each channel that one chunk holds: whole reads. */
    static juce::int64 chunkFramesFor (int numChannels);

    /** The bytes that holding this many frames of this many channels takes,
        in whole chunks. */
    static juce::int64 bytesFor (juce::int64 numFrames, int numChannels);

    /** Whether the next read needs another chunk, of bytesPerChunk. */
    bool isFull() const noexcept;

    /** Adds the chunk that the next reads go into. */
    void addChunk();

    /** Where the next framesPerRead frames of each channel are to be
        decoded; only when not full. */
    int* const* spaceForNextRead();

    /** Counts the frames that the last read put into spaceForNextRead().
        Only the last read may give fewer than framesPerRead. */
    void addDecoded (int numFrames);

    juce::int64 getNumFrames() const noexcept     { return numFrames; }

    /** Copies numWanted frames of a channel from startFrame on, silence
        where no frame is held. */
    void read (int channel, juce::int64 startFrame, int* destination, int numWanted) const;

    /** A reader of the held frames, in the format of the source's reader and
        reading silence outside them, which keeps them alive while it lives.
        Any thread; each reader belongs to one thread at a time. */
    static std::unique_ptr<juce::AudioFormatReader> createReader (std::shared_ptr<const DecodedFrames> frames);

private:
    const int numChannels;
    const double sampleRate;
    const unsigned int bitsPerSample;
    const bool usesFloatingPointData;

    // Each chunk holds framesPerChunk frames of channel 0, then of channel 1...
    const juce::int64 framesPerChunk;
    std::vector<std::unique_ptr<int, KeptChunkDeleter>> chunks;
    std::vector<int*> nextRead;
    juce::int64 numFrames = 0;
};

/** How many bytes of decoded frames loads may keep (see DecodedFrames): at
    most bytesPerSource for each source, and at most bytesInAll together over
    every load that shares the budget, on whatever threads. A source whose
    frames do not fit keeps none, and is decoded again when exported.

    Given a conversion, loads keep instead the whole source converted as it
    says (see ConvertedMono), within the same bounds: what an export of the
    whole source, unreversed, writes from without decoding it again. */
class DecodedFramesBudget
{
public:
    DecodedFramesBudget (juce::int64 bytesPerSource, juce::int64 bytesInAll,
                         std::optional<ConversionOptions> conversionToKeep = std::nullopt);

    /** What tolva export keeps while it loads: 64 MiB of decoded frames per
        source (4 bytes per frame and channel, in chunks of 4 MiB: 8388608
        stereo frames, 87 s at 96 kHz or 190 s at 44.1 kHz), and one bank's
        worth, 8 times that (512 MiB), for all the sources it loads, a batch
        of banks included. The frames of the sources loaded first are kept;
        those beyond are decoded again when exported. */
    static constexpr juce::int64 exportBytesPerSource = 64 * 1024 * 1024;
    static constexpr juce::int64 exportBytesInAll = 8 * exportBytesPerSource;

    static DecodedFramesBudget forExport()    { return { exportBytesPerSource, exportBytesInAll }; }

    /** What tolva export keeps while it loads sources that it writes whole and
        unreversed: each one converted as the options say, within the same
        bounds. 64 MiB per source holds 16777216 converted frames (4 bytes
        each), 380 s at 44.1 kHz, whatever the source's rate and channels:
        a 60 s source keeps 10.6 MB. A longer source is decoded again when
        exported. */
    static DecodedFramesBudget forConvertedExport (const ConversionOptions& options)
    {
        return { exportBytesPerSource, exportBytesInAll, options };
    }

    /** What tolva export keeps for an export with these options: the
        conversion (forConvertedExport) when every sample is written whole and
        forwards, else the decoded frames (forExport), which a trim, a cut and
        a reverse read. */
    static DecodedFramesBudget forExportWith (const ConversionOptions& options, bool anySampleCutOrReversed)
    {
        return anySampleCutOrReversed ? forExport() : forConvertedExport (options);
    }

    juce::int64 getBytesPerSource() const noexcept    { return bytesPerSource; }

    /** The conversion whose output loads keep; none when they keep the decoded frames. */
    const std::optional<ConversionOptions>& getConversionToKeep() const noexcept    { return conversionToKeep; }

    /** Takes bytes out of what is left for all sources; takes nothing and
        returns false when fewer are left. */
    bool take (juce::int64 bytes);

    /** Returns bytes taken by frames that are not kept after all. */
    void giveBack (juce::int64 bytes);

private:
    const juce::int64 bytesPerSource;
    const std::optional<ConversionOptions> conversionToKeep;
    std::atomic<juce::int64> bytesLeft;
};

} // namespace Vesk
