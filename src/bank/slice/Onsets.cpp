#include "bank/slice/Onsets.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>

namespace Vesk
{

namespace
{
    constexpr double hopSeconds = 0.0029;
    constexpr int windowHops = 4;
    constexpr int hopsPerRead = 64;

    // 24-bit audio's smallest step is one unit of it.
    constexpr float fixedPointScale = 8388608.0f;

    // A level below this is silence: 16-bit audio's smallest step is 30 times it.
    constexpr float silentLevel = 1.0e-6f;

    // An attack reaches at least this level (-50 dBFS), so that hiss and
    // dither far below any hit never make a cut, however much they rise
    // out of the quiet before them.
    constexpr float quietestAttack = 0.00316f;

    // The rise over the 10 ms before it that an attack needs at sensitivity
    // 0, and none at 1: 6 dB at the default, more than the decay of a real
    // kick or cymbal (a pitch glide, a beat between close partials) rises.
    constexpr double maxRiseDb = 12.0;

    // A measure that rises by this much (3 dB) also shows the attack, and
    // may show its start earlier than the one that rises most.
    constexpr float confirmingRise = 1.41f;

    // How far before and after a hop its neighbourhood reaches, in hops.
    constexpr int neighbourhoodBefore = 8;
    constexpr int neighbourhoodAfter = 4;

    template <typename Object, void (*destroy) (Object*)>
    struct AubioDeleter
    {
        void operator() (Object* object) const noexcept     { destroy (object); }
    };

    template <typename Object, void (*destroy) (Object*)>
    using AubioPtr = std::unique_ptr<Object, AubioDeleter<Object, destroy>>;

    /** One channel's spectral flux, hop by hop: aubio's, over a Hann
        window as aubio's phase vocoder takes it, without the phases that
        the vocoder works out and the flux does not use (two thirds of the
        vocoder's time). */
    class ChannelFlux
    {
    public:
        ChannelFlux (int windowFrames, int hopFrames)
            : hop ((size_t) hopFrames),
              fft (new_aubio_fft ((uint_t) windowFrames)),
              window (makeHannWindow (windowFrames)),
              history (new_fvec ((uint_t) windowFrames)),
              windowed (new_fvec ((uint_t) windowFrames)),
              realImag (new_fvec ((uint_t) windowFrames)),
              spectrum (new_cvec ((uint_t) windowFrames)),
              flux (new_aubio_specdesc (functionName, (uint_t) windowFrames)),
              output (new_fvec (1))
        {
        }

        bool isValid() const noexcept
        {
            return fft != nullptr && window != nullptr && history != nullptr && windowed != nullptr
                   && realImag != nullptr && spectrum != nullptr && flux != nullptr && output != nullptr;
        }

        /** The flux of the window that ends with these hop frames. */
        float next (const float* frames)
        {
            auto* kept = history->data;
            const auto length = (size_t) history->length;
            std::move (kept + hop, kept + length, kept);
            std::copy (frames, frames + hop, kept + length - hop);

            fvec_weighted_copy (history.get(), window.get(), windowed.get());
            aubio_fft_do_complex (fft.get(), windowed.get(), realImag.get());
            aubio_fft_get_norm (realImag.get(), spectrum.get());
            aubio_specdesc_do (flux.get(), spectrum.get(), output.get());
            return output->data[0];
        }

    private:
        static constexpr const char* functionName = "specflux";

        const size_t hop;
        AubioPtr<aubio_fft_t, del_aubio_fft> fft;
        AubioPtr<fvec_t, del_fvec> window, history, windowed, realImag;
        AubioPtr<cvec_t, del_cvec> spectrum;
        AubioPtr<aubio_specdesc_t, del_aubio_specdesc> flux;
        AubioPtr<fvec_t, del_fvec> output;

        static fvec_t* makeHannWindow (int windowFrames)
        {
            char hann[] = "hanningz";
            return new_aubio_window (hann, (uint_t) windowFrames);
        }
    };

    /** Each run of factor frames as their mean: the hop that the analysis
        hears, at its rate. */
    const float* decimate (const float* frames, int factor, std::vector<float>& decimated)
    {
        if (factor == 1)
            return frames;

        for (size_t i = 0; i < decimated.size(); ++i)
            decimated[i] = std::accumulate (frames + i * (size_t) factor, frames + (i + 1) * (size_t) factor, 0.0f) / (float) factor;

        return decimated.data();
    }

    juce::int64 framesIn (double seconds, double sampleRate)
    {
        return juce::jmax ((juce::int64) 1, (juce::int64) std::llround (seconds * sampleRate));
    }

    bool isLocalPeak (const std::vector<float>& detection, size_t hop)
    {
        const auto before = hop > 0 ? detection[hop - 1] : 0.0f;
        const auto after = hop + 1 < detection.size() ? detection[hop + 1] : 0.0f;
        return detection[hop] > before && detection[hop] >= after;
    }

    float neighbourhoodMedian (const std::vector<float>& detection, size_t hop)
    {
        std::array<float, neighbourhoodBefore + 1 + neighbourhoodAfter> values {};
        const auto first = hop - juce::jmin (hop, (size_t) neighbourhoodBefore);
        const auto end = juce::jmin (detection.size(), hop + neighbourhoodAfter + 1);
        const auto count = (std::ptrdiff_t) (end - first);
        std::copy (detection.begin() + (std::ptrdiff_t) first, detection.begin() + (std::ptrdiff_t) end, values.begin());
        const auto middle = values.begin() + count / 2;
        std::nth_element (values.begin(), middle, values.begin() + count);
        return *middle;
    }

    /** What the sensitivity asks of an attack: a peak of the detection
        function that stands above its neighbourhood and above a floor under
        the sound's largest peak; in the frames, a rise over the envelope
        before it, to a level above a floor under the sound's loudest frame
        (at least 12 dB under it, so that the loudest attack always passes)
        and above quietestAttack. */
    struct PeakRule
    {
        float floor = 0.0f;
        float levelFloor = 0.0f;
        float overMedian = 1.0f;
        float minRise = 1.0f;

        PeakRule (double sensitivity, const OnsetAnalysis& analysis, float largestPeak)
        {
            const auto s = juce::jlimit (0.0, 1.0, sensitivity);
            floor = largestPeak * juce::Decibels::decibelsToGain ((float) (-80.0 * s));
            levelFloor = analysis.peakLevel * juce::Decibels::decibelsToGain (juce::jmin (-12.0f, (float) (-98.0 * s)));
            overMedian = (float) (1.0 + 0.6 * (1.0 - s));
            minRise = juce::Decibels::decibelsToGain ((float) (maxRiseDb * (1.0 - s)));
        }

        bool picks (const std::vector<float>& detection, size_t hop) const
        {
            return detection[hop] >= floor && isLocalPeak (detection, hop)
                   && detection[hop] > overMedian * neighbourhoodMedian (detection, hop);
        }

        /** The rise's ratio over the envelope, and the level it reaches. */
        bool takesRise (float ratio, float level) const
        {
            return ratio >= minRise && level >= levelFloor && level >= quietestAttack;
        }
    };

    /** Where an attack's cut goes, if its frames rise enough to make it one. */
    struct Placement
    {
        bool readFailed = false;
        std::optional<juce::int64> cut;
    };

    /** A measure of the frames read around an attack, frame by frame (the
        largest of any channel), with the peak of each grain of a quarter hop. */
    struct Measure
    {
        std::vector<float> frames, grainPeaks;
    };

    /** Places the cut of one detected attack in the frames around it,
        reusing its buffers from one attack to the next.

        Three measures are looked at: the level; the slope (the difference
        of consecutive frames, which leaves little of a low note, so that a
        snare or a hi-hat over a kick's decay rises in it); and the low (the
        mean of 2.5 ms of frames, which leaves little above 400 Hz, so that a
        kick over a cymbal's tail rises in it). The envelope of a grain is
        the largest peak of the 10 ms of grains up to it, long enough to span
        half a period of 50 Hz, so that a low note's decay is not a rise. */
    class CutPlacer
    {
    public:
        CutPlacer (const OnsetAnalysis& analysisToUse, juce::AudioFormatReader& readerToUse)
            : analysis (analysisToUse), reader (readerToUse),
              tenMs (framesIn (0.010, analysis.sampleRate)),
              oneMs (framesIn (0.001, analysis.sampleRate)),
              quietStretch (framesIn (0.0005, analysis.sampleRate)),
              grainFrames (juce::jmax (1, analysis.hopFrames / 4)),
              envelopeGrains ((int) juce::jmax ((juce::int64) 1, tenMs / grainFrames)),
              lowWindow ((size_t) framesIn (0.0025, analysis.sampleRate))
        {
        }

        /** The cut of the attack that the detection function peaks for at
            this hop, unless the rule finds its rise too small. */
        Placement place (size_t hop, const PeakRule& rule)
        {
            const auto windowEnd = ((juce::int64) hop + 1) * analysis.hopFrames;
            const auto regionStart = juce::jmax ((juce::int64) 0, windowEnd - analysis.windowFrames - 2 * (juce::int64) analysis.hopFrames);
            const auto regionEnd = endOfRegion (hop);

            if (regionEnd <= regionStart)
                return {};

            // Grains start on the region's start. Before it: the envelope of
            // the grains before the attack, 10 ms to go back and 1 ms to snap.
            const auto grainsBefore = 2 * envelopeGrains + 2 + (oneMs + grainFrames - 1) / grainFrames;
            if (! read (juce::jmax ((juce::int64) 0, regionStart - grainsBefore * grainFrames), regionEnd))
                return { true, std::nullopt };

            const auto regionGrain = (int) ((regionStart - first) / grainFrames);
            const std::array<const Measure*, 3> measures { &level, &slope, &low };
            std::array<Rise, 3> rises;

            for (size_t m = 0; m < measures.size(); ++m)
                rises[m] = largestRise (*measures[m], regionGrain);

            const auto largest = (size_t) (std::max_element (rises.begin(), rises.end(), [] (const Rise& a, const Rise& b)
                                                             { return a.ratio < b.ratio; }) - rises.begin());
            const auto reached = *std::max_element (level.grainPeaks.begin() + rises[largest].grain, level.grainPeaks.end());

            if (! rule.takesRise (rises[largest].ratio, reached))
                return {};

            // A kick struck with a hi-hat, or one rising out of a cymbal's
            // tail, starts to rise in one measure before it does in the other.
            auto attack = attackStart (*measures[largest], rises[largest]);
            auto start = startOfRise (*measures[largest], attack, rises[largest].quiet);

            for (size_t m = 0; m < measures.size(); ++m)
            {
                if (m == largest || rises[m].ratio < confirmingRise)
                    continue;

                const auto earlierAttack = attackStart (*measures[m], rises[m]);
                const auto earlierStart = startOfRise (*measures[m], earlierAttack, rises[m].quiet);

                if (earlierStart < start)
                    std::tie (attack, start) = std::pair (earlierAttack, earlierStart);
            }

            return { false, first + snapToCrossing (start, attack) };
        }

        /** The end of the frames in which the cut of this hop's attack is looked for: no cut lies at or after it. */
        juce::int64 endOfRegion (size_t hop) const
        {
            return juce::jmin (analysis.lengthInFrames, ((juce::int64) hop + 2) * analysis.hopFrames);
        }

    private:
        const OnsetAnalysis& analysis;
        juce::AudioFormatReader& reader;
        const juce::int64 tenMs, oneMs, quietStretch;
        const int grainFrames, envelopeGrains;
        const size_t lowWindow;

        juce::int64 first = 0;
        juce::AudioBuffer<float> frames;
        Measure level, slope, low;
        std::vector<juce::int64> fixedFrames;

        /** The grain where a measure rises most over the envelope before it,
            by how much, and the envelope's lowest level in the 10 ms before. */
        struct Rise
        {
            int grain = 0;
            float ratio = 0.0f;
            float quiet = 0.0f;
        };

        /** Reads frames from..to, keeping those of the last read that it
            still holds, with their measures. Attacks come in order, so the
            reader only ever reads forwards: a decoder that cannot seek
            decodes each frame once, and each frame is measured once. */
        bool read (juce::int64 from, juce::int64 to)
        {
            const auto numChannels = (int) reader.numChannels;
            const auto keptFrom = juce::jlimit (first, first + frames.getNumSamples(), from);
            const auto shift = (size_t) (keptFrom - first);
            const auto count = (size_t) (to - from);
            const auto kept = juce::jmin (count, (size_t) (first + frames.getNumSamples() - keptFrom));

            for (int c = 0; c < numChannels && kept > 0; ++c)
            {
                auto* channel = frames.getWritePointer (c);
                std::copy (channel + shift, channel + shift + kept, channel);
            }

            for (auto* measure : { &level, &slope, &low })
            {
                std::copy (measure->frames.begin() + (std::ptrdiff_t) shift,
                           measure->frames.begin() + (std::ptrdiff_t) (shift + kept), measure->frames.begin());
                measure->frames.resize (count);
            }

            frames.setSize (numChannels, (int) count, true, false, true);
            first = from;
            const auto fresh = (int) (count - kept);

            if (fresh > 0)
            {
                std::vector<float*> freshFrames;

                for (int c = 0; c < numChannels; ++c)
                    freshFrames.push_back (frames.getWritePointer (c, (int) kept));

                if (! reader.read (freshFrames.data(), numChannels, to - fresh, fresh))
                    return false;
            }

            std::fill (level.frames.begin() + (std::ptrdiff_t) kept, level.frames.end(), 0.0f);
            std::fill (slope.frames.begin() + (std::ptrdiff_t) kept, slope.frames.end(), 0.0f);
            std::fill (low.frames.begin() + (std::ptrdiff_t) kept, low.frames.end(), 0.0f);

            for (int c = 0; c < numChannels; ++c)
            {
                const auto* channel = frames.getReadPointer (c);

                for (auto i = kept; i < count; ++i)
                {
                    level.frames[i] = juce::jmax (level.frames[i], std::abs (channel[i]));

                    if (i > 0)
                        slope.frames[i] = juce::jmax (slope.frames[i], std::abs (channel[i] - channel[i - 1]));
                }
            }

            for (int c = 0; c < numChannels; ++c)
                measureLow (frames.getReadPointer (c), kept, count);

            // The first frames read have none before them to rise from or to
            // be averaged with, whatever they had when kept: each measure is
            // the same whichever attack was placed before.
            if (count > 0)
                slope.frames[0] = 0.0f;

            std::fill_n (low.frames.begin(), juce::jmin (count, lowWindow - 1), 0.0f);

            measureGrains (level, shift, kept, 1);
            measureGrains (slope, shift, kept, 1);
            measureGrains (low, shift, kept, lowWindow - 1);
            return true;
        }

        /** The low of one channel's frames kept..count, where a whole window
            of frames ends there. Summed in fixed point, so that a frame's
            mean is the same whichever frame the sum started from. */
        void measureLow (const float* channel, size_t kept, size_t count)
        {
            const auto from = kept >= lowWindow - 1 ? kept - (lowWindow - 1) : 0;
            const auto toMean = 1.0f / (fixedPointScale * (float) lowWindow);
            fixedFrames.resize (count - from);

            for (auto i = from; i < count; ++i)
                fixedFrames[i - from] = (juce::int64) (channel[i] * fixedPointScale);

            juce::int64 sum = 0;

            for (auto i = from; i < count; ++i)
            {
                sum += fixedFrames[i - from];

                if (i >= from + lowWindow)
                    sum -= fixedFrames[i - from - lowWindow];

                if (i >= kept && i + 1 >= lowWindow)
                    low.frames[i] = juce::jmax (low.frames[i], (float) std::abs (sum) * toMean);
            }
        }

        /** The peak of each grain of the frames, grains starting on the first
            frame read. Where the frames kept moved by whole grains, the peaks
            of the grains that lie wholly within them move along, but those
            that hold the first frames, measured again. */
        void measureGrains (Measure& measure, size_t shift, size_t kept, size_t remeasured) const
        {
            const auto grain = (size_t) grainFrames;
            size_t keptGrains = 0;

            if (shift % grain == 0 && measure.grainPeaks.size() > shift / grain)
            {
                const auto moved = shift / grain;
                keptGrains = juce::jmin (kept / grain, measure.grainPeaks.size() - moved);
                std::copy (measure.grainPeaks.begin() + (std::ptrdiff_t) moved,
                           measure.grainPeaks.begin() + (std::ptrdiff_t) (moved + keptGrains), measure.grainPeaks.begin());
            }

            measure.grainPeaks.resize (keptGrains);
            const auto peakFrom = [&measure, grain] (size_t start)
            {
                const auto end = juce::jmin (measure.frames.size(), start + grain);
                return *std::max_element (measure.frames.begin() + (std::ptrdiff_t) start, measure.frames.begin() + (std::ptrdiff_t) end);
            };

            for (size_t g = 0; g < keptGrains && g * grain < remeasured; ++g)
                measure.grainPeaks[g] = peakFrom (g * grain);

            for (auto start = keptGrains * grain; start < measure.frames.size(); start += grain)
                measure.grainPeaks.push_back (peakFrom (start));
        }

        /** Grains before the first one read lie before the sound: silence. */
        float envelopeAt (const Measure& measure, int grain) const
        {
            auto peak = 0.0f;

            for (auto g = juce::jmax (0, grain - envelopeGrains + 1); g <= grain; ++g)
                peak = juce::jmax (peak, measure.grainPeaks[(size_t) g]);

            return peak;
        }

        Rise largestRise (const Measure& measure, int regionGrain) const
        {
            Rise best { regionGrain, -1.0f, 0.0f };

            for (auto g = regionGrain; g < (int) measure.grainPeaks.size(); ++g)
            {
                const auto ratio = measure.grainPeaks[(size_t) g] / juce::jmax (silentLevel, envelopeAt (measure, g - 1));

                if (ratio > best.ratio)
                    best = { g, ratio, 0.0f };
            }

            best.quiet = envelopeAt (measure, best.grain - 1);

            for (auto g = best.grain - envelopeGrains; g < best.grain - 1; ++g)
                best.quiet = juce::jmin (best.quiet, envelopeAt (measure, g));

            best.quiet = juce::jmax (silentLevel, best.quiet);
            return best;
        }

        /** The first frame, from 10 ms before the rising grain, where the
            measure passes halfway from the quiet level to the grain's peak. */
        juce::int64 attackStart (const Measure& measure, const Rise& rise) const
        {
            const auto halfway = 0.5f * (rise.quiet + measure.grainPeaks[(size_t) rise.grain]);
            const auto from = (size_t) juce::jmax (0, rise.grain - envelopeGrains) * (size_t) grainFrames;
            const auto to = juce::jmin (measure.frames.size(), ((size_t) rise.grain + 1) * (size_t) grainFrames);

            for (auto i = from; i < to; ++i)
                if (measure.frames[i] > halfway)
                    return (juce::int64) i;

            return (juce::int64) rise.grain * grainFrames;
        }

        /** The last frame before the attack from which the measure stays at
            most quiet for quietStretch frames, at most 10 ms back. */
        juce::int64 startOfRise (const Measure& measure, juce::int64 attack, float quiet) const
        {
            const auto limit = juce::jmax ((juce::int64) 0, attack - tenMs);
            auto nearestLoud = attack;

            for (auto n = attack - 1; n >= limit; --n)
            {
                if (measure.frames[(size_t) n] > quiet)
                    nearestLoud = n;
                else if (nearestLoud >= n + quietStretch)
                    return n;
            }

            return limit;
        }

        /** The last zero crossing of the attack's loudest channel at or
            before the frame and at most 1 ms before it, or the frame. */
        juce::int64 snapToCrossing (juce::int64 frame, juce::int64 attack) const
        {
            auto loudest = 0;

            for (int c = 1; c < frames.getNumChannels(); ++c)
                if (std::abs (frames.getSample (c, (int) attack)) > std::abs (frames.getSample (loudest, (int) attack)))
                    loudest = c;

            const auto* channel = frames.getReadPointer (loudest);

            for (auto k = frame; k >= juce::jmax ((juce::int64) 1, frame - oneMs); --k)
                if (channel[k - 1] * channel[k] <= 0.0f)
                    return k;

            return frame;
        }
    };
}

int OnsetAnalysis::decimationAt (double sampleRate)
{
    auto factor = 1;

    while (sampleRate / (2 * factor) >= minAnalysisRate)
        factor *= 2;

    return factor;
}

int OnsetAnalysis::hopFramesAt (double sampleRate)
{
    const auto factor = decimationAt (sampleRate);
    return factor * (1 << juce::jlimit (5, 10, juce::roundToInt (std::log2 (sampleRate / factor * hopSeconds))));
}

std::optional<OnsetAnalysis> analyseOnsets (juce::AudioFormatReader& reader, juce::int64 lengthInFrames)
{
    OnsetAnalysis analysis;
    analysis.sampleRate = reader.sampleRate;
    analysis.lengthInFrames = lengthInFrames;
    analysis.hopFrames = OnsetAnalysis::hopFramesAt (reader.sampleRate);
    analysis.windowFrames = analysis.hopFrames * windowHops;

    const auto numChannels = (int) reader.numChannels;
    const auto hop = analysis.hopFrames;
    const auto factor = OnsetAnalysis::decimationAt (reader.sampleRate);
    std::vector<std::unique_ptr<ChannelFlux>> channels;
    std::vector<float> decimated ((size_t) (hop / factor));

    for (int c = 0; c < numChannels; ++c)
    {
        channels.push_back (std::make_unique<ChannelFlux> (analysis.windowFrames / factor, hop / factor));

        if (! channels.back()->isValid())
            return std::nullopt;
    }

    const auto numHops = (lengthInFrames + hop - 1) / hop;
    analysis.detection.reserve ((size_t) numHops);
    juce::AudioBuffer<float> block (numChannels, hop * hopsPerRead);

    for (juce::int64 start = 0; start < lengthInFrames; start += block.getNumSamples())
    {
        const auto count = (int) juce::jmin ((juce::int64) block.getNumSamples(), lengthInFrames - start);
        block.clear();

        if (! reader.read (block.getArrayOfWritePointers(), numChannels, start, count))
            return std::nullopt;

        for (int c = 0; c < numChannels; ++c)
            analysis.peakLevel = juce::jmax (analysis.peakLevel, block.getMagnitude (c, 0, count));

        for (int offset = 0; offset < count; offset += hop)
        {
            auto sum = 0.0f;

            for (int c = 0; c < numChannels; ++c)
                sum += channels[(size_t) c]->next (decimate (block.getReadPointer (c, offset), factor, decimated));

            analysis.detection.push_back (sum);
        }
    }

    return analysis;
}

std::optional<std::vector<juce::int64>> findOnsetCuts (const OnsetAnalysis& analysis, juce::AudioFormatReader& reader,
                                                       const OnsetSettings& settings)
{
    const auto& detection = analysis.detection;
    std::vector<juce::int64> cuts;

    if (detection.empty())
        return cuts;

    const auto largest = *std::max_element (detection.begin(), detection.end());

    if (! (largest > 0.0f))
        return cuts;

    const PeakRule rule (settings.sensitivity, analysis, largest);
    const auto gap = framesIn (juce::jmax (0.0, settings.minGapMs) / 1000.0, analysis.sampleRate);
    CutPlacer placer (analysis, reader);

    for (size_t hop = 0; hop < detection.size(); ++hop)
    {
        if (! rule.picks (detection, hop))
            continue;

        // A cut within the gap after the last would be left out: at a high
        // sensitivity most attacks picked are, and placing them cost most of the time.
        if (! cuts.empty() && placer.endOfRegion (hop) <= cuts.back() + gap)
            continue;

        const auto placed = placer.place (hop, rule);

        if (placed.readFailed)
            return std::nullopt;

        if (placed.cut && (cuts.empty() || *placed.cut >= cuts.back() + gap))
            cuts.push_back (*placed.cut);
    }

    return cuts;
}

} // namespace Vesk
