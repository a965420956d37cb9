#pragma once

#include "bank/convert/ConversionOptions.h"
#include "bank/convert/ConvertedMono.h"
#include "bank/decode/DecodedFrames.h"
#include "bank/decode/SourceBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace Vesk
{

/** What loading accepts. Each bound is checked before the sample data is
    read, so that no header field sizes anything before it has passed them. */
namespace LoadLimits
{
    constexpr int maxChannels = 64;
    constexpr double minSampleRate = 1000.0;
    constexpr double maxSampleRate = 768000.0;

    /** The largest sample file there can be: the RIFF size field is 32 bits. */
    constexpr juce::int64 maxExportBytes = 0xffffffffLL;
}

/** A sample as loading found it. It never changes afterwards, so one may be
    shared by the window, the preview, the thumbnail and an export, on any
    thread. */
struct LoadedSample
{
    juce::File file;
    std::shared_ptr<const SourceBytes> bytes;

    juce::String container;         ///< e.g. "WAV", "FLAC", "MP3"
    juce::String encoding;          ///< e.g. "24-bit PCM", "Vorbis"
    double sourceRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInFrames = 0; ///< what the load decoded, not what the header claims
    float peak = 0.0f;              ///< largest magnitude of the first two channels
    float gain = 1.0f;              ///< brings the peak to ModuleFormat::peakTarget
    float leftPeak = 0.0f;          ///< largest magnitude of the first channel
    float rightPeak = 0.0f;         ///< of the second channel; of the only one in a mono source
    float mixPeak = 0.0f;           ///< of the mean of all channels, as the conversion mixes them
    juce::StringPairArray metadata; ///< under the keys that JUCE's WAV writer takes
    juce::String derivedName;

    /** The frames that loading decoded, kept when the load was given a
        budget that they fit (see DecodedFramesBudget): readers then read
        them rather than decode the bytes again. Null otherwise. */
    std::shared_ptr<const DecodedFrames> decodedFrames;

    /** The whole source converted as the load's budget said, when it asked
        for that and it fit (see DecodedFramesBudget::forConvertedExport): an
        export of the whole source, unreversed, with those choices writes it
        instead of reading the source. Null otherwise. */
    std::shared_ptr<const ConvertedMono> convertedMono;

    /** Set only when a bank is read from its folders (see readBank) and the
        file is a module sample already: the card's own content, which an
        export writes back frame for frame and which plays at unity gain, as
        the module plays it. A file loaded on its own never has it. */
    bool exportsUnchanged = false;

    /** The gain that brings what this mono source writes to
        ModuleFormat::peakTarget: the measured peak of that very signal. The
        first channel keeps the sample's gain, which the standard conversion
        has always used. Silence keeps unity gain. */
    float gainFor (ConversionOptions::MonoSource) const;

    /** How many frames the export writes of so many of the source's frames:
        as many when it copies them unchanged (a card's own module sample,
        unedited), else as the resampling plans. */
    juce::int64 framesWritten (juce::int64 numSourceFrames, bool edited) const;

    /** A new reader of the loaded bytes, or of the decoded frames when they
        were kept, ending at lengthInFrames; past that it reads silence. Null
        only when it can no longer be opened. Any thread; each reader belongs
        to one thread at a time. */
    std::unique_ptr<juce::AudioFormatReader> createReader() const;
};

/** Why a file could not be loaded. */
struct LoadFailure
{
    enum class Reason
    {
        cannotOpen,
        notAudio,
        unsupportedEncoding,
        tooManyChannels,
        sampleRateOutOfRange,
        noAudio,
        damaged,
        tooLong,
        cancelled
    };

    juce::File file;
    Reason reason = Reason::cannotOpen;

    /** The reason in plain words, e.g. "not an audio file". */
    juce::String describeReason() const;
};

/** Either a loaded sample or why there is none. */
struct LoadResult
{
    std::shared_ptr<const LoadedSample> sample;
    LoadFailure failure;

    bool wasOk() const noexcept     { return sample != nullptr; }
};

/** Told how far the load's scan has come (0 to 1); returning false cancels it. */
using LoadProgress = std::function<bool (double fractionDone)>;

/** The gain that brings a sample of this peak to ModuleFormat::peakTarget.
    Silence keeps unity gain. */
float normalisingGain (float peak);

/** What a source's header says, read as loadSample opens and checks it,
    without decoding: the length is the header's claim, which a load may
    find wrong, and a source that the header passes may still prove damaged. */
struct SourceHeader
{
    /** Why loading refuses it from its header alone; none when it passes. */
    std::optional<LoadFailure::Reason> refusal;

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 claimedFrames = 0;
};

/** Reads a file's header as loadSample does before it decodes. Any thread. */
SourceHeader readSourceHeader (const juce::File& file);

/** Loads a file: opens it once, checks it against LoadLimits, and decodes it
    whole to learn its true length and its peak. Runs on the calling thread.

    With a budget, the decoded frames, or the conversion that the budget
    names, are kept in the sample as far as the budget allows (see
    LoadedSample::decodedFrames and convertedMono), so that an export decodes
    the source once; without one, or for a source that does not fit, the
    export decodes it again. Either way it writes the same bytes. */
LoadResult loadSample (const juce::File& file, const LoadProgress& progress = {},
                       DecodedFramesBudget* budget = nullptr);

/** Loads bytes already held, named after file: the path that loadSample
    takes once the file is open. */
LoadResult loadSample (std::shared_ptr<const SourceBytes> bytes, const juce::File& file,
                       const LoadProgress& progress = {}, DecodedFramesBudget* budget = nullptr);

} // namespace Vesk
