#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace Vesk
{

/** How findOnsetCuts picks the attacks out of an analysis. */
struct OnsetSettings
{
    /** 0 finds only the loudest attacks, 1 every rise above the signal's
        own fluctuation. 0.5 slices loops of real drums best. */
    double sensitivity = 0.5;

    /** A cut closer than this to the cut before it is left out. */
    double minGapMs = 50.0;
};

/** The onset detection function of a sound: how much its spectrum rises at
    each hop of hopFrames frames, summed over every channel (so that a hit on
    one channel only, or on two channels in opposite phase, rises as much as
    any). Value i measures the analysis window that ends at frame
    (i + 1) * hopFrames. A source of 48 kHz or more is heard at half its
    rate, or a quarter..., as long as that is at least minAnalysisRate, each
    run of frames as their mean: an attack rises in the spectrum below
    12 kHz as much, at a fraction of the cost. Made once per sound;
    findOnsetCuts picks from it again for every change of the settings
    without analysing again.

    Memory: one float per hop (about 1.4 MB per hour of 44.1 kHz), whatever
    the number of onsets. */
struct OnsetAnalysis
{
    double sampleRate = 0.0;
    juce::int64 lengthInFrames = 0;
    int hopFrames = 0;
    int windowFrames = 0;
    std::vector<float> detection;

    /** The largest magnitude of any frame of any channel. */
    float peakLevel = 0.0f;

    /** The rate that the spectrum is analysed at is at least this. */
    static constexpr double minAnalysisRate = 24000.0;

    /** How many frames of the source make one that the spectrum hears: the
        largest power of two that leaves minAnalysisRate. */
    static int decimationAt (double sampleRate);

    /** The hop of about 3 ms at the analysis rate, a power of two, in source frames. */
    static int hopFramesAt (double sampleRate);
};

/** Analyses the reader's frames 0..lengthInFrames, every channel, block by
    block: memory beyond the detection function stays the same however long
    the sound is. The detection function is aubio's spectral flux, which of
    its functions found the hits of the test loops best. None when a read
    fails. On the calling thread. */
std::optional<OnsetAnalysis> analyseOnsets (juce::AudioFormatReader&, juce::int64 lengthInFrames);

/** Where the attacks that the settings pick from the analysis begin, in
    source frames, ascending, none closer than the settings' gap.

    Each peak of the detection function that stands above its neighbourhood
    (by a factor that the sensitivity lowers) and above a floor under the
    sound's largest peak (lowered too) may be an attack. The frames around it,
    read again from the reader, decide: it is one when its level, its slope
    or its low frequencies rise over the 10 ms before it by as much as the
    sensitivity asks (6 dB at 0.5), to -50 dBFS at least. The cut goes back
    from there, in each of these that rises, to where it last stayed at its
    quiet level for half a millisecond (at most 10 ms back), the earliest of
    them, then back to a zero crossing of the loudest channel, if one lies
    within 1 ms. So a cut never falls after the first frame of the attack.

    An empty list when no attack is found; none when a read fails. The reader
    must be the one analysed, or read the same frames. On the calling thread. */
std::optional<std::vector<juce::int64>> findOnsetCuts (const OnsetAnalysis&, juce::AudioFormatReader&, const OnsetSettings&);

} // namespace Vesk
