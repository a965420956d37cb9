#pragma once

#include "bank/sample/Bank.h"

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

/** The cuts without the last when it leaves fewer than minFrames to the end
    of the sound: a piece that short joins the slice before it. The first
    cut stays whatever follows it. */
std::vector<juce::int64> withShortLastJoined (std::vector<juce::int64> cuts, juce::int64 lengthInFrames, juce::int64 minFrames);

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

/** The cuts with cut index moved to frame, kept a frame after the cut
    before it and a frame before the cut after it, and within the sound. */
std::vector<juce::int64> withCutMoved (std::vector<juce::int64> cuts, size_t index, juce::int64 frame,
                                       juce::int64 lengthInFrames);

/** The cuts with one more at frame, in order; the same cuts when frame lies
    outside the sound or holds a cut already. */
std::vector<juce::int64> withCutAdded (std::vector<juce::int64> cuts, juce::int64 frame, juce::int64 lengthInFrames);

/** The slice that holds frame, counted from 0; -1 before the first cut. */
int sliceAt (const std::vector<juce::int64>& cuts, juce::int64 frame);

/** "2 of 10 slices left out: a bank has 8 channels". */
juce::String describeLeftOutSlices (int leftOut, int numSlices);

/** Each slice as the edits of one slot: its start, its end (none for the
    last, which ends with the sound), the fade and the normalising. */
SlicedSlots slicesAsSlots (const std::vector<juce::int64>& cuts, int firstSlot, const SliceEdits&);

/** Fills slot index (0 to 7) and the slots after it with slices of slot
    index's sample, one each in their order: each takes the sample's name
    numbered from 1 in the order of the slices ("break1", "break2"...; see
    numberedName), the sample's gain, and its slice's start, end, fade and
    normalising. Slices past the last slot are left out. */
void placeSlices (Bank& bank, int index, const std::vector<SampleEdits>& slices);

} // namespace Vesk
