#include "bank/slice/Onsets.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Vesk
{

namespace
{
    constexpr double hopSeconds = 0.0029;
    constexpr int windowHops = 4;
    constexpr int hopsPerRead = 64;

    // A level below this is silence: 16-bit audio's smallest step is 30 times it.
    constexpr float silentLevel = 1.0e-6f;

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

    /** One channel's detection function, hop by hop. */
    class ChannelFlux
    {
    public:
        ChannelFlux (const char* function, int windowFrames, int hopFrames)
            : pvoc (new_aubio_pvoc ((uint_t) windowFrames, (uint_t) hopFrames)),
              flux (new_aubio_specdesc (function, (uint_t) windowFrames)),
              input (new_fvec ((uint_t) hopFrames)),
              spectrum (new_cvec ((uint_t) windowFrames)),
              output (new_fvec (1))
        {
        }

        bool isValid() const noexcept
        {
            return pvoc != nullptr && flux != nullptr && input != nullptr && spectrum != nullptr && output != nullptr;
        }

        /** The flux of the window that ends with these hopFrames frames. */
        float next (const float* frames)
        {
            std::copy (frames, frames + input->length, input->data);
            aubio_pvoc_do (pvoc.get(), input.get(), spectrum.get());
            aubio_specdesc_do (flux.get(), spectrum.get(), output.get());
            return output->data[0];
        }

    private:
        AubioPtr<aubio_pvoc_t, del_aubio_pvoc> pvoc;
        AubioPtr<aubio_specdesc_t, del_aubio_specdesc> flux;
        AubioPtr<fvec_t, del_fvec> input;
        AubioPtr<cvec_t, del_cvec> spectrum;
        AubioPtr<fvec_t, del_fvec> output;
    };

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

    /** What the sensitivity asks of a peak of the detection function. */
    struct PeakRule
    {
        float floor = 0.0f;
        float overMedian = 1.0f;

        PeakRule (double sensitivity, float largestPeak)
        {
            const auto s = juce::jlimit (0.0, 1.0, sensitivity);
            floor = largestPeak * juce::Decibels::decibelsToGain ((float) (-70.0 * s));
            overMedian = (float) (1.0 + 4.0 * (1.0 - s));
        }

        bool picks (const std::vector<float>& detection, size_t hop) const
        {
            return detection[hop] >= floor && isLocalPeak (detection, hop)
                   && detection[hop] > overMedian * neighbourhoodMedian (detection, hop);
        }
    };

    /** Places the cut of one detected attack in the frames around it,
        reusing its buffers from one attack to the next. */
    class CutPlacer
    {
    public:
        CutPlacer (const OnsetAnalysis& analysisToUse, juce::AudioFormatReader& readerToUse)
            : analysis (analysisToUse), reader (readerToUse),
              tenMs (framesIn (0.010, analysis.sampleRate)),
              oneMs (framesIn (0.001, analysis.sampleRate)),
              quietStretch (framesIn (0.0005, analysis.sampleRate)),
              grainFrames (juce::jmax (1, analysis.hopFrames / 4)),
              grainsBefore ((int) juce::jmax ((juce::int64) 1, tenMs / grainFrames))
        {
        }

        /** The cut of the attack that the detection function peaks for at this hop. */
        std::optional<juce::int64> place (size_t hop)
        {
            const auto hopFrames = (juce::int64) analysis.hopFrames;
            const auto windowEnd = ((juce::int64) hop + 1) * hopFrames;
            const auto regionStart = juce::jmax ((juce::int64) 0, windowEnd - analysis.windowFrames - 2 * hopFrames);
            const auto regionEnd = juce::jmin (analysis.lengthInFrames, windowEnd + hopFrames);

            if (regionEnd <= regionStart)
                return regionStart;

            // Grains start on the region's start, so that the region holds whole grains.
            const auto grainsToRead = (grainsBefore * grainFrames + 2 * tenMs + oneMs + grainFrames - 1) / grainFrames;
            first = juce::jmax ((juce::int64) 0, regionStart - grainsToRead * grainFrames);

            if (! read (regionEnd))
                return std::nullopt;

            measureGrains();
            const auto rise = largestRise ((int) ((regionStart - first) / grainFrames));
            const auto quiet = 2.0f * juce::jmax (silentLevel, peakOf (rise.valley));
            const auto attack = attackStart (rise, quiet);
            return first + snapToCrossing (startOfRise (attack, quiet), attack);
        }

    private:
        const OnsetAnalysis& analysis;
        juce::AudioFormatReader& reader;
        const juce::int64 tenMs, oneMs, quietStretch;
        const int grainFrames, grainsBefore;

        juce::int64 first = 0;
        juce::AudioBuffer<float> frames;
        std::vector<float> levels, grainPeaks;

        /** A grain where the level rises, and the quietest grain before it. */
        struct Rise
        {
            int grain = 0;
            int valley = 0;
        };

        bool read (juce::int64 end)
        {
            const auto count = (int) (end - first);
            const auto numChannels = (int) reader.numChannels;
            frames.setSize (numChannels, count, false, false, true);

            if (! reader.read (frames.getArrayOfWritePointers(), numChannels, first, count))
                return false;

            levels.assign ((size_t) count, 0.0f);

            for (int c = 0; c < numChannels; ++c)
            {
                const auto* channel = frames.getReadPointer (c);

                for (int i = 0; i < count; ++i)
                    levels[(size_t) i] = juce::jmax (levels[(size_t) i], std::abs (channel[i]));
            }

            return true;
        }

        void measureGrains()
        {
            grainPeaks.clear();

            for (size_t start = 0; start < levels.size(); start += (size_t) grainFrames)
            {
                const auto end = juce::jmin (levels.size(), start + (size_t) grainFrames);
                grainPeaks.push_back (*std::max_element (levels.begin() + (std::ptrdiff_t) start,
                                                         levels.begin() + (std::ptrdiff_t) end));
            }
        }

        /** The grain from regionGrain on whose peak stands highest over the
            quietest grain of the 10 ms before it. Before the sound's first
            frame lies silence: a valley of -1. */
        Rise largestRise (int regionGrain) const
        {
            Rise best { regionGrain, regionGrain - 1 };
            auto bestRatio = -1.0f;

            for (auto g = regionGrain; g < (int) grainPeaks.size(); ++g)
            {
                const auto reachesStart = first == 0 && g - grainsBefore <= 0;
                auto valley = reachesStart ? -1 : g - 1;

                for (auto v = g - 1; v >= juce::jmax (0, g - grainsBefore); --v)
                    if (grainPeaks[(size_t) v] < peakOf (valley))
                        valley = v;

                const auto ratio = grainPeaks[(size_t) g] / juce::jmax (silentLevel, peakOf (valley));

                if (ratio > bestRatio)
                {
                    bestRatio = ratio;
                    best = Rise { g, valley };
                }
            }

            return best;
        }

        float peakOf (int grain) const
        {
            return grain < 0 ? 0.0f : grainPeaks[(size_t) grain];
        }

        /** The first frame after the valley louder than quiet. */
        juce::int64 attackStart (const Rise& rise, float quiet) const
        {
            const auto from = (size_t) juce::jmax (0, rise.valley) * (size_t) grainFrames;
            const auto to = juce::jmin (levels.size(), ((size_t) rise.grain + 1) * (size_t) grainFrames);

            for (auto i = from; i < to; ++i)
                if (levels[i] > quiet)
                    return (juce::int64) i;

            return (juce::int64) rise.grain * grainFrames;
        }

        /** The last frame before the attack from which the level stays at
            most quiet for quietStretch frames, at most 10 ms back. */
        juce::int64 startOfRise (juce::int64 attack, float quiet) const
        {
            const auto limit = juce::jmax ((juce::int64) 0, attack - tenMs);
            auto nearestLoud = attack;

            for (auto n = attack - 1; n >= limit; --n)
            {
                if (levels[(size_t) n] > quiet)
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

int OnsetAnalysis::hopFramesAt (double sampleRate)
{
    return 1 << juce::jlimit (5, 10, juce::roundToInt (std::log2 (sampleRate * hopSeconds)));
}

std::optional<OnsetAnalysis> analyseOnsets (juce::AudioFormatReader& reader, juce::int64 lengthInFrames,
                                            const char* aubioFunction)
{
    OnsetAnalysis analysis;
    analysis.sampleRate = reader.sampleRate;
    analysis.lengthInFrames = lengthInFrames;
    analysis.hopFrames = OnsetAnalysis::hopFramesAt (reader.sampleRate);
    analysis.windowFrames = analysis.hopFrames * windowHops;

    const auto numChannels = (int) reader.numChannels;
    const auto hop = analysis.hopFrames;
    std::vector<std::unique_ptr<ChannelFlux>> channels;

    for (int c = 0; c < numChannels; ++c)
    {
        channels.push_back (std::make_unique<ChannelFlux> (aubioFunction, analysis.windowFrames, hop));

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

        for (int offset = 0; offset < count; offset += hop)
        {
            auto sum = 0.0f;

            for (int c = 0; c < numChannels; ++c)
                sum += channels[(size_t) c]->next (block.getReadPointer (c, offset));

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

    const PeakRule rule (settings.sensitivity, largest);
    const auto gap = framesIn (juce::jmax (0.0, settings.minGapMs) / 1000.0, analysis.sampleRate);
    CutPlacer placer (analysis, reader);

    for (size_t hop = 0; hop < detection.size(); ++hop)
    {
        if (! rule.picks (detection, hop))
            continue;

        const auto cut = placer.place (hop);

        if (! cut)
            return std::nullopt;

        if (cuts.empty() || *cut >= cuts.back() + gap)
            cuts.push_back (*cut);
    }

    return cuts;
}

} // namespace Vesk
