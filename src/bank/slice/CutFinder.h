#pragma once

#include "bank/decode/LoadedSample.h"
#include "bank/slice/Onsets.h"
#include "bank/slice/Slices.h"

namespace Vesk
{

/** How a sound is cut into slices: where each attack begins, into parts of
    equal length, or every so many beats at a tempo. */
struct SliceMethod
{
    enum class Method { onsets, equalParts, beats };

    Method method = Method::onsets;
    int parts = 4;
    double bpm = 120.0;
    double beatsPerSlice = 1.0;
    OnsetSettings onsets;
};

/** The cuts that a method found in a sound, every one, whatever the number
    of slots; or, when there are none, why in plain words. */
struct FoundCuts
{
    std::vector<juce::int64> cuts;

    /** "no onset found", "too short for 8 parts: 5 frames", "cannot read <file>". */
    juce::String problem;

    bool found() const noexcept     { return problem.isEmpty(); }
};

/** Finds the cuts of one sample by any method. A last piece of equal parts
    or beats shorter than the onsets' minimum gap joins the slice before it. The onsets are analysed once,
    the first time a method needs them, and every later change of the
    settings only picks from that analysis again.

    The sample must outlive the finder. Any thread, one at a time.
*/
class CutFinder
{
public:
    explicit CutFinder (const LoadedSample& sample);
    ~CutFinder();

    FoundCuts find (const SliceMethod& method);

    /** Whether the onsets have been analysed (or found unreadable) already. */
    bool hasAnalysed() const noexcept       { return analysed; }

private:
    const LoadedSample& sample;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::optional<OnsetAnalysis> analysis;
    bool analysed = false;

    FoundCuts findOnsets (const OnsetSettings& settings);

    JUCE_DECLARE_NON_COPYABLE (CutFinder)
};

} // namespace Vesk
