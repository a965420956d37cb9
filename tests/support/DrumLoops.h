#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

/** Generated drum loops with hits at known frames, for the tests and the
    benchmark of onset detection. */
namespace DrumLoops
{
    constexpr double pi = juce::MathConstants<double>::pi;

    enum class Kind { kick, snare, hat, click };

    enum class Channels { both, leftOnly, rightOnly, opposite };

    struct Hit
    {
        double seconds = 0.0;
        Kind kind = Kind::kick;
        float decibels = -3.0f;
        Channels channels = Channels::both;
    };

    /** One hit's value at t seconds after its first frame (0 at t = 0). */
    inline float hitValue (Kind kind, double t, juce::Random& noise)
    {
        switch (kind)
        {
            case Kind::kick:
            {
                // A pitch falling from 150 to 50 Hz: the phase is the integral of the frequency.
                const auto phase = 2.0 * pi * (50.0 * t + 100.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
                return (float) (std::sin (phase) * std::exp (-t / 0.15));
            }

            case Kind::snare:
                return (float) ((0.5 * std::sin (2.0 * pi * 190.0 * t) + 0.5 * (noise.nextFloat() * 2.0f - 1.0f))
                                * std::exp (-t / 0.08) * juce::jmin (1.0, t * 20000.0));

            case Kind::hat:
                return (float) ((noise.nextFloat() * 2.0f - 1.0f) * std::exp (-t / 0.03) * juce::jmin (1.0, t * 20000.0));

            case Kind::click:
                return (float) (std::sin (2.0 * pi * 1000.0 * t) * std::exp (-t / 0.02));
        }

        return 0.0f;
    }

    struct Loop
    {
        const char* name;
        double rate;
        double seconds;
        float noiseFloorDb; ///< none below -200
        std::vector<Hit> hits;
        std::vector<double> expectedCutsAt; ///< the hits that stand apart by the minimum gap
    };

    /** The loop in two channels. */
    inline juce::AudioBuffer<float> render (const Loop& loop)
    {
        const auto numFrames = (int) std::llround (loop.seconds * loop.rate);
        juce::AudioBuffer<float> audio (2, numFrames);
        audio.clear();
        juce::Random noise (7);

        if (loop.noiseFloorDb > -200.0f)
        {
            const auto floor = juce::Decibels::decibelsToGain (loop.noiseFloorDb);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < numFrames; ++i)
                    audio.setSample (c, i, floor * (noise.nextFloat() * 2.0f - 1.0f));
        }

        for (const auto& hit : loop.hits)
        {
            const auto first = (int) std::llround (hit.seconds * loop.rate);
            const auto level = juce::Decibels::decibelsToGain (hit.decibels);

            for (int i = first; i < numFrames; ++i)
            {
                const auto value = level * hitValue (hit.kind, (i - first) / loop.rate, noise);

                if (hit.channels != Channels::rightOnly)
                    audio.addSample (0, i, value);

                if (hit.channels != Channels::leftOnly)
                    audio.addSample (1, i, hit.channels == Channels::opposite ? -value : value);
            }
        }

        return audio;
    }

    /** Drum-like hits of every kind at different levels, spaced irregularly;
        a hit on one channel only and one in opposite phase; a flam closer than
        the default minimum gap; a noise floor at -60 dBFS. The quiet click
        rises about 9 dB over the snare's tail under it, more than the 6 dB
        that the default sensitivity asks of an attack. */
    inline const std::vector<Loop>& testLoops()
    {
        static const std::vector<Loop> loops {
            { "four kinds, levels and irregular spacing", 44100.0, 2.0, -300.0f,
              { { 0.0, Kind::kick, -1.0f }, { 0.31, Kind::hat, -12.0f }, { 0.45, Kind::snare, -3.0f },
                { 0.61, Kind::click, -14.0f }, { 0.98, Kind::kick, -6.0f }, { 1.13, Kind::snare, -24.0f },
                { 1.52, Kind::hat, -6.0f } },
              { 0.0, 0.31, 0.45, 0.61, 0.98, 1.13, 1.52 } },
            { "a noise floor at -60 dBFS", 48000.0, 2.0, -60.0f,
              { { 0.05, Kind::kick, -1.0f }, { 0.4, Kind::snare, -6.0f }, { 0.77, Kind::hat, -18.0f },
                { 1.2, Kind::click, -12.0f }, { 1.5, Kind::snare, -20.0f } },
              { 0.05, 0.4, 0.77, 1.2, 1.5 } },
            { "a hit on one channel only, and one in opposite phase", 96000.0, 1.6, -60.0f,
              { { 0.1, Kind::kick, -3.0f }, { 0.5, Kind::hat, -12.0f, Channels::rightOnly },
                { 0.8, Kind::snare, -6.0f, Channels::opposite }, { 1.2, Kind::click, -10.0f, Channels::leftOnly } },
              { 0.1, 0.5, 0.8, 1.2 } },
            { "a flam closer than the minimum gap is one cut, at its first stroke", 44100.0, 1.5, -60.0f,
              { { 0.2, Kind::snare, -9.0f }, { 0.218, Kind::snare, -2.0f }, { 0.8, Kind::kick, -3.0f } },
              { 0.2, 0.8 } },
        };

        return loops;
    }
}
