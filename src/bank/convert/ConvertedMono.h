#pragma once

#include "bank/convert/Resamplers.h"
#include "bank/convert/SampleConversion.h"
#include "bank/decode/DecodedFrames.h"

namespace Vesk
{

/** A source's mono signal resampled to the module's rate, before any gain:
    what writeModuleSample makes of a region of the source, before it
    multiplies, fades and quantises the frames, kept so that the region can
    be written without resampling it again (4 bytes per written frame).

    Loading makes one of the whole source, forwards, while it decodes it (see
    DecodedFramesBudget::forConvertedExport), so that an export writes it
    without decoding the source again. convertRegion makes one of any region,
    so that an edit that changes only the gain or the fades is written at once.

    Filled on one thread; read-only afterwards, when any threads may read it. */
class ConvertedMono
{
public:
    /** Empty, for the whole of a source converted as the choices say. */
    ConvertedMono (ConversionOptions::MonoSource, ConversionOptions::Resampler);

    /** The region of the reader's source that the plan picks, in its
        direction, converted with the options' choices as writeModuleSample
        converts it; null when a read failed, or when it would hold more than
        maxFrames. On the calling thread, which owns the reader meanwhile. */
    static std::shared_ptr<const ConvertedMono> convertRegion (juce::AudioFormatReader& reader, double sourceRate,
                                                               const ConversionPlan& plan, const ConversionOptions& options);

    /** The most frames that convertRegion keeps: 64 MiB. */
    static constexpr juce::int64 maxFrames = 16 * 1024 * 1024;

    /** Whether the options pick this mono signal and this resampler; the dither does not matter. */
    bool isMadeAs (const ConversionOptions&) const noexcept;

    /** Whether it holds what the plan converts: the same region, in the same direction. */
    bool covers (const ConversionPlan&) const noexcept;

    juce::int64 getNumFrames() const noexcept     { return numFrames; }

    /** Copies numWanted frames from startFrame on; silence past the last. */
    void read (juce::int64 startFrame, float* destination, int numWanted) const;

private:
    friend class MonoConverter;

    static constexpr juce::int64 framesPerChunk = DecodedFrames::bytesPerChunk / (juce::int64) sizeof (float);

    const ConversionOptions::MonoSource mono;
    const ConversionOptions::Resampler resampler;
    juce::int64 firstSourceFrame = 0, numSourceFrames = 0;
    bool reversed = false;
    std::vector<std::unique_ptr<float, KeptChunkDeleter>> chunks;
    juce::int64 numFrames = 0;

    /** Adds frames after the last, in new chunks as the last fills. */
    void append (const float* frames, int count);
};

/** Makes a ConvertedMono out of a source's frames as a load decodes them,
    block after block, taking its memory chunk by chunk out of a budget. When
    the budget runs out it keeps nothing more, gives back what it took, and
    the export decodes the source again. */
class MonoConverter
{
public:
    /** For frames decoded by this reader, kept as the budget's conversion says. */
    MonoConverter (const juce::AudioFormatReader& source, DecodedFramesBudget& budget);

    ~MonoConverter();

    /** Converts a block of every channel, as the reader's float read gives it. */
    void add (const float* const* channels, int numFrames);

    /** Ends the source after numSourceFrames: the frames the conversion of
        that many writes are made, hearing silence past the last. */
    void finish (juce::int64 numSourceFrames);

    /** What was converted, for the sample, its bytes staying taken from the
        budget; null when it did not fit. */
    std::shared_ptr<const ConvertedMono> handOver();

private:
    DecodedFramesBudget& budget;
    const int numChannels;
    const double sourceRate;
    std::shared_ptr<ConvertedMono> converted;
    std::unique_ptr<StreamResampler> resampler;
    std::vector<float> mono;
    juce::int64 bytesTaken = 0;

    void resample (const float* frames, int numFrames, juce::int64 framesWanted);
    bool makeRoom();
    void drop();
};

} // namespace Vesk
