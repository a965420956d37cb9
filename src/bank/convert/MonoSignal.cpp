/*
 * Reduces a block of channels to the one mono signal a choice asks for, and gives the peak that
 * goes with it. channelOf decides whether an existing channel will do; framesOf then returns that
 * channel's own pointer or has mix fill the caller's buffer. Peaks come either from the figures
 * stored in a LoadedSample or from measuring frames that framesOf has already made. No state is
 * kept between calls.
 */
#include "bank/convert/MonoSignal.h"

#include "bank/decode/LoadedSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Vesk
{

namespace
{
    float magnitudeOf (const float* frames, int numFrames)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (frames, numFrames);
        return juce::jmax (0.0f, range.getEnd(), -range.getStart());
    }
}

std::optional<int> MonoSignal::channelOf (Choice choice, int numChannels)
{
    switch (choice)
    {
        case Choice::first:
        case Choice::left:   return 0;
        // One channel gives min (1, 0) = 0, the only channel; six give 1. A count of 0 would give
        // -1.
        case Choice::right:  return juce::jmin (1, numChannels - 1);
        case Choice::mix:    break;
    }

    return std::nullopt;
}

void MonoSignal::mix (const float* const* channels, int numChannels, float* mono, int numFrames)
{
    jassert (numChannels > 0);
    const auto scale = 1.0f / (float) numChannels;

    if (numChannels == 1)
    {
        // The general path would take channels[0] as both sum and last, and so double it.
        juce::FloatVectorOperations::copyWithMultiply (mono, channels[0], scale, numFrames);
        return;
    }

    // The channels summed in their order, then scaled, as the mix has always
    // been made; the last sum and the scale share one pass over the frames.
    const auto* sum = channels[0];

    // Stops short of the last channel: four channels add 1 and 2 here and 3 below, while two skip
    // this loop.
    for (int c = 1; c < numChannels - 1; ++c)
    {
        juce::FloatVectorOperations::add (mono, sum, channels[c], numFrames);
        sum = mono;
    }

    const auto* last = channels[numChannels - 1];

    for (int i = 0; i < numFrames; ++i)
        mono[i] = (sum[i] + last[i]) * scale;
}

const float* MonoSignal::framesOf (const float* const* channels, int numChannels, Choice choice, float* mixSpace,
                                   int numFrames)
{
    if (const auto channel = channelOf (choice, numChannels))
        return channels[*channel];

    mix (channels, numChannels, mixSpace, numFrames);
    return mixSpace;
}

float MonoSignal::peakOf (const LoadedSample& sample, Choice choice)
{
    switch (choice)
    {
        case Choice::first:
        case Choice::left:   return sample.leftPeak;
        case Choice::right:  return sample.rightPeak;
        case Choice::mix:    return sample.mixPeak;
    }

    return sample.leftPeak;
}

float MonoSignal::normalisingPeakOf (const LoadedSample& sample, Choice choice)
{
    return choice == Choice::first ? sample.peak : peakOf (sample, choice);
}

float MonoSignal::normalisingPeakOf (const float* const* channels, int numChannels, Choice choice,
                                     const float* monoFrames, int numFrames)
{
    const auto peak = magnitudeOf (monoFrames, numFrames);

    if (choice != Choice::first)
        return peak;

    // Right always yields a channel, so the dereference holds; for a mono source it is the first
    // again, which leaves the peak unchanged.
    const auto second = *channelOf (Choice::right, numChannels);
    return juce::jmax (peak, magnitudeOf (channels[second], numFrames));
}

} // namespace Vesk
