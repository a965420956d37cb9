#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** The spectrum of a signal as sine levels: what each frequency bin holds,
    in dB of full scale, for the conversion's frequency figures (the tests and
    the benchmark). */
namespace Spectrum
{
    /** In-place radix-2 FFT; the size must be a power of two. */
    inline void fft (std::vector<std::complex<double>>& x)
    {
        const auto n = x.size();

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[i], x[j]);
        }

        for (size_t length = 2; length <= n; length <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * M_PI / (double) length);

            for (size_t start = 0; start < n; start += length)
            {
                std::complex<double> w (1.0);

                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto even = x[start + k];
                    const auto odd = x[start + k + length / 2] * w;
                    x[start + k] = even + odd;
                    x[start + k + length / 2] = even - odd;
                    w *= step;
                }
            }
        }
    }

    /** The level in dBFS of the sine that each bin from 0 Hz to half the rate
        would hold, after a Hann window over the samples, which are padded
        with silence to a power of two. A sine that completes a whole number
        of cycles in a power-of-two length reads its amplitude exactly. */
    inline std::vector<double> sineLevels (const float* samples, size_t numSamples)
    {
        size_t size = 1;

        while (size < numSamples)
            size <<= 1;

        std::vector<std::complex<double>> bins (size);
        double windowSum = 0.0;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) numSamples);
            bins[i] = w * (double) samples[i];
            windowSum += w;
        }

        fft (bins);

        std::vector<double> levels (size / 2 + 1);

        for (size_t k = 0; k < levels.size(); ++k)
            levels[k] = 20.0 * std::log10 (2.0 * std::abs (bins[k]) / windowSum + 1e-300);

        return levels;
    }

    /** The bin of that frequency in a spectrum of the given number of bins. */
    inline size_t binOf (double frequency, double sampleRate, size_t numBins)
    {
        return (size_t) std::lround (frequency / (sampleRate / 2.0) * (double) (numBins - 1));
    }
}
