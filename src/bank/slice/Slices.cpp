/*
 * Works out where a sound is cut into slices and turns those cuts into bank slots. Cuts come from
 * a number of equal parts or from a tempo, and the functions that join, move or add one return a
 * changed copy of the list. slicesAsSlots then makes one set of edits per slice, which placeSlices
 * writes into a bank. The searches and the slice ends rely on ascending cuts.
 */
#include "bank/slice/Slices.h"

#include "bank/format/ModuleFormat.h"
#include "bank/sample/SampleName.h"

#include <algorithm>
#include <cmath>

namespace Vesk
{

std::optional<std::vector<juce::int64>> equalPartCuts (juce::int64 lengthInFrames, int parts)
{
    if (parts < SliceLimits::minParts || parts > SliceLimits::maxParts || lengthInFrames < parts)
        return std::nullopt;

    std::vector<juce::int64> cuts;

    // Multiplying in 64 bits before dividing spreads the remainder over the parts: 10 frames in 4
    // parts are cut at 0, 2, 5 and 7.
    for (int i = 0; i < parts; ++i)
        cuts.push_back (i * lengthInFrames / parts);

    return cuts;
}

std::optional<std::vector<juce::int64>> beatCuts (juce::int64 lengthInFrames, double sampleRate,
                                                  double bpm, double beatsPerSlice)
{
    // Negated ranges refuse a NaN too, since it fails every comparison.
    if (! (bpm >= SliceLimits::minBpm && bpm <= SliceLimits::maxBpm)
        || ! (beatsPerSlice >= SliceLimits::minBeatsPerSlice && beatsPerSlice <= SliceLimits::maxBeatsPerSlice)
        || ! (sampleRate > 0.0))
        return std::nullopt;

    const auto framesPerSlice = beatsPerSlice * 60.0 / bpm * sampleRate;
    std::vector<juce::int64> cuts;

    for (juce::int64 k = 0;; ++k)
    {
        // Worked out from k and not from the cut before, so that rounding doesn't add up: at 44.1
        // kHz, 130 bpm and one beat, cut 10 is 203538, where ten steps of 20354 would give 203540.
        const auto cut = (juce::int64) std::llround ((double) k * framesPerSlice);

        if (cut >= lengthInFrames)
            break;

        cuts.push_back (cut);
    }

    return cuts;
}

std::vector<juce::int64> withShortLastJoined (std::vector<juce::int64> cuts, juce::int64 lengthInFrames, juce::int64 minFrames)
{
    if (cuts.size() > 1 && lengthInFrames - cuts.back() < minFrames)
        cuts.pop_back();

    return cuts;
}

std::vector<juce::int64> withCutMoved (std::vector<juce::int64> cuts, size_t index, juce::int64 frame,
                                       juce::int64 lengthInFrames)
{
    if (index >= cuts.size())
        return cuts;

    const auto low = index > 0 ? cuts[index - 1] + 1 : (juce::int64) 0;
    const auto high = index + 1 < cuts.size() ? cuts[index + 1] - 1 : lengthInFrames - 1;
    // Of cuts 100, 200 and 300, the middle one moved to 350 lands on 299. The inner jmax keeps the
    // range from turning round when there is no room.
    cuts[index] = juce::jlimit (low, juce::jmax (low, high), frame);
    return cuts;
}

std::vector<juce::int64> withCutAdded (std::vector<juce::int64> cuts, juce::int64 frame, juce::int64 lengthInFrames)
{
    if (frame < 0 || frame >= lengthInFrames)
        return cuts;

    const auto place = std::lower_bound (cuts.begin(), cuts.end(), frame);

    if (place == cuts.end() || *place != frame)
        cuts.insert (place, frame);

    return cuts;
}

int sliceAt (const std::vector<juce::int64>& cuts, juce::int64 frame)
{
    // The number of cuts at or before frame, less one: with cuts 0, 100 and 200, frame 99 is in
    // slice 0 and frame 100 in slice 1.
    return (int) (std::upper_bound (cuts.begin(), cuts.end(), frame) - cuts.begin()) - 1;
}

juce::String describeLeftOutSlices (int leftOut, int numSlices)
{
    return juce::String (leftOut) + " of " + juce::String (numSlices) + " slices left out: a bank has "
           + juce::String (ModuleFormat::numChannels) + " channels";
}

SlicedSlots slicesAsSlots (const std::vector<juce::int64>& cuts, int firstSlot, const SliceEdits& settings)
{
    jassert (firstSlot >= 1 && firstSlot <= ModuleFormat::numChannels);
    // firstSlot counts from 1, unlike the index of placeSlices: of 8 channels, firstSlot 7 leaves
    // two slots.
    const auto numSlots = (size_t) (ModuleFormat::numChannels - firstSlot + 1);

    SlicedSlots slots;

    for (size_t i = 0; i < cuts.size() && i < numSlots; ++i)
    {
        SampleEdits edits;
        edits.startFrame = cuts[i];

        // Looks at all the cuts, so the last slice that gets a slot still ends where the first one
        // left out begins.
        if (i + 1 < cuts.size())
            edits.endFrame = cuts[i + 1];

        edits.fadeOutMs = juce::jlimit (0.0, SliceLimits::maxFadeOutMs, settings.fadeOutMs);
        edits.normaliseOn = settings.normaliseOn;
        slots.edits.push_back (edits);
    }

    slots.leftOut = (int) (cuts.size() - slots.edits.size());
    return slots;
}

void placeSlices (Bank& bank, int index, const std::vector<SampleEdits>& slices)
{
    // A copy, because the first round of the loop overwrites this very slot.
    const auto loop = bank.slots[(size_t) index];

    for (size_t i = 0; i < slices.size() && index + (int) i < ModuleFormat::numChannels; ++i)
    {
        auto& slot = bank.slots[(size_t) index + i];
        slot = { loop.sample, numberedName (loop.name, (int) i + 1), slices[i] };
        // Set after the slice's edits are in place, as they would otherwise bring their own gain.
        slot.edits.gainDb = loop.edits.gainDb;
    }
}

} // namespace Vesk
