#pragma once

#include "bank/convert/SampleEdits.h"

#include <optional>
#include <vector>

namespace Vesk
{

/** Cuts are source frames, ascending. The first slice starts at the first
    cut (what lies before it is not a slice), each ends where the next
    begins, and the last at the end of the sound. */
namespace SliceLimits
{
    constexpr int minParts = 2;
    constexpr int maxParts = 8;

    constexpr double minBpm = 1.0;
    constexpr double maxBpm = 999.0;
    constexpr double minBeatsPerSlice = 0.25;
    constexpr double maxBeatsPerSlice = 64.0;

    constexpr double defaultFadeOutMs = 3.0;
    constexpr double maxFadeOutMs = 20.0;
}

/** The cuts of parts parts of equal length: part i starts at frame
    i * lengthInFrames / parts, rounded down. None for a number of parts out
    of SliceLimits or a sound shorter than that number of frames. */
std::optional<std::vector<juce::int64>> equalPartCuts (juce::int64 lengthInFrames, int parts);

/** A cut every beatsPerSlice beats at bpm from the sound's first frame, each
    at the nearest frame: the k-th at k * beatsPerSlice * 60 / bpm seconds.
    None for a tempo or a number of beats out of SliceLimits (a tempo of 0
    among them). */
std::optional<std::vector<juce::int64>> beatCuts (juce::int64 lengthInFrames, double sampleRate,
                                                  double bpm, double beatsPerSlice);

/** How slices become the edits of slots. */
struct SliceEdits
{
    /** Fades each slice out (no fade-in: it would soften the attack). */
    double fadeOutMs = SliceLimits::defaultFadeOutMs;

    /** By default every slice of a loop takes the loop's gain, so that a
        ghost note stays quieter than the main hit. */
    SampleEdits::NormaliseOn normaliseOn = SampleEdits::NormaliseOn::wholeSource;
};

/** The edits of the slots that slicing fills, from firstSlot (1 to
    ModuleFormat::numChannels) on, one slice each, and how many slices
    found no slot. */
struct SlicedSlots
{
    std::vector<SampleEdits> edits;
    int leftOut = 0;
};

/** Each slice as the edits of one slot: its start, its end (none for the
    last, which ends with the sound), the fade and the normalising. */
SlicedSlots slicesAsSlots (const std::vector<juce::int64>& cuts, int firstSlot, const SliceEdits&);

} // namespace Vesk
