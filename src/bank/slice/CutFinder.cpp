/*
 * Turns a slicing method into cuts, or into the reason why there are none. Equal parts and beats
 * are worked out from the sample's length and rate without reading audio, then a short last piece
 * is joined. Onsets need the audio, so their analysis and its reader are kept between calls.
 */
#include "bank/slice/CutFinder.h"

#include <cmath>

namespace Vesk
{

namespace
{
    FoundCuts noCuts (const juce::String& problem)
    {
        return { {}, problem };
    }

    /** Equal parts and beats leave no last piece shorter than the gap
        that onsets keep between their cuts. */
    FoundCuts withoutShortLast (std::vector<juce::int64> cuts, const LoadedSample& sample, const OnsetSettings& onsets)
    {
        // A gap of 50 ms at 44100 Hz gives 2205 frames; a negative one counts as 0.
        const auto gap = (juce::int64) std::llround (juce::jmax (0.0, onsets.minGapMs) / 1000.0 * sample.sourceRate);
        return { withShortLastJoined (std::move (cuts), sample.lengthInFrames, gap), {} };
    }
}

CutFinder::CutFinder (const LoadedSample& sampleToCut) : sample (sampleToCut) {}

CutFinder::~CutFinder() = default;

FoundCuts CutFinder::find (const SliceMethod& method)
{
    const auto length = sample.lengthInFrames;

    switch (method.method)
    {
        case SliceMethod::Method::equalParts:
            if (auto cuts = equalPartCuts (length, method.parts))
                return withoutShortLast (std::move (*cuts), sample, method.onsets);

            return noCuts ("too short for " + juce::String (method.parts) + " parts: " + juce::String (length) + " frames");

        case SliceMethod::Method::beats:
            if (auto cuts = beatCuts (length, sample.sourceRate, method.bpm, method.beatsPerSlice))
                return withoutShortLast (std::move (*cuts), sample, method.onsets);

            return noCuts ("no tempo of " + juce::String (method.bpm) + " BPM with " + juce::String (method.beatsPerSlice)
                           + " beats per slice");

        case SliceMethod::Method::onsets:
            break;
    }

    return findOnsets (method.onsets);
}

FoundCuts CutFinder::findOnsets (const OnsetSettings& settings)
{
    // The flag is set before the attempt, so a failure is not retried: the analysis stays empty
    // and later calls report the same problem.
    if (! std::exchange (analysed, true))
    {
        reader = sample.createReader();

        if (reader != nullptr)
            analysis = analyseOnsets (*reader, sample.lengthInFrames);
    }

    // An analysis exists only if the reader does, so dereferencing both is sound here. No value
    // means a failed read, while an empty list means that no attack passed the settings.
    auto cuts = analysis ? findOnsetCuts (*analysis, *reader, settings) : std::nullopt;

    if (! cuts)
        return noCuts ("cannot read " + sample.file.getFullPathName());

    if (cuts->empty())
        return noCuts ("no onset found");

    return { std::move (*cuts), {} };
}

} // namespace Vesk
