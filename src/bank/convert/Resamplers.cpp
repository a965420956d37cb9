/*
 * Brings a stream of source frames to another rate, piece by piece, in two ways. The Lagrange
 * process walks the position and notes five taps and an offset per output frame, from which
 * computeRun then makes the values. Its position and last five frames carry over between calls, so
 * each input must begin at the first frame not yet consumed. The soxr one leaves such state in the
 * library's handle, which create obtains and the destructor frees.
 */
#include "bank/convert/Resamplers.h"

#include "bank/format/ModuleFormat.h"

#include <juce_core/juce_core.h>
#include <soxr.h>

#include <algorithm>

namespace Vesk
{

namespace
{
    /** The distances of the five taps from the point between them, oldest first. */
    struct TapDistances
    {
        float d[5];

        explicit TapDistances (float offset)
            : d { -2.0f - offset, -1.0f - offset, 0.0f - offset, 1.0f - offset, 2.0f - offset }
        {
        }
    };

    /** Tap k's share, multiplied in JUCE's order: one rounding per factor. */
    template <int k>
    inline float weighted (float tap, const TapDistances& distances)
    {
        // At offset 0 the distances are -2, -1, 0, 1, 2: tap 2 gets four factors of 1, and each
        // other tap meets the 0, so the middle tap comes out unchanged.
        for (int j = 0; j < 5; ++j)
            if (j != k)
                tap *= distances.d[j] * (1.0f / (float) (j - k));

        return tap;
    }
}

LagrangeResampler::LagrangeResampler (float sourceFramesPerOutputFrame)
    : increment ((std::uint64_t) ((double) sourceFramesPerOutputFrame / stepSize))
{
    jassert (sourceFramesPerOutputFrame >= minimumRatio && (double) increment * stepSize == (double) sourceFramesPerOutputFrame);
}

ResamplerStep LagrangeResampler::process (const float* input, int numInput, float* output, int maxOutput)
{
    // Old frames fill head[0..4], new ones head[5..9]: after 3 consumed, the taps are head[3..7].
    // With a shorter input the tail is stale but not reached, as consumed stays within numInput.
    std::copy (history, history + numTaps, head);
    std::copy (input, input + std::min (numInput, numTaps), head + numTaps);

    // The five taps that end with the frame consumed last, oldest first.
    const auto tapsAfter = [&] (int consumed) -> const float*
    {
        return consumed < numTaps ? head + consumed : input + (consumed - numTaps);
    };

    ResamplerStep step;
    auto pos = position;
    auto inputLeft = true;

    while (inputLeft && step.produced < maxOutput)
    {
        const auto runLength = std::min (framesPerRun, maxOutput - step.produced);
        int n = 0;

        for (; n < runLength; ++n)
        {
            // JUCE takes one source frame and subtracts 1 while the position
            // is 1 or more; here their number is taken at once.
            const auto taken = (int) std::min (pos >> fractionBits, (std::uint64_t) (numInput - step.consumed));
            step.consumed += taken;
            pos -= (std::uint64_t) taken << fractionBits;

            // The input ran out mid-step. What is still owed stays in pos: 2.5 with one frame left
            // becomes 1.5, and the next call takes another frame first.
            if (pos >= one)
            {
                inputLeft = false;
                break;
            }

            const auto* newestFive = tapsAfter (step.consumed);

            for (int k = 0; k < numTaps; ++k)
                taps[k][n] = newestFive[k];

            offsets[n] = (float) ((double) pos * stepSize);
            pos += increment;
        }

        // n may be short of a full run, even 0; the frames noted before the input ran out are
        // still made.
        computeRun (output + step.produced, n);
        step.produced += n;
    }

    position = pos;
    // Must come before the caller reuses its input. With fewer than five frames consumed, this
    // still includes older ones from head.
    const auto* lastFive = tapsAfter (step.consumed);
    std::copy (lastFive, lastFive + numTaps, history);
    return step;
}

void LagrangeResampler::computeRun (float* output, int numFrames) const
{
    for (int n = 0; n < numFrames; ++n)
    {
        const TapDistances distances (offsets[n]);
        auto value = 0.0f;
        value += weighted<0> (taps[0][n], distances);
        value += weighted<1> (taps[1][n], distances);
        value += weighted<2> (taps[2][n], distances);
        value += weighted<3> (taps[3][n], distances);
        value += weighted<4> (taps[4][n], distances);
        output[n] = value;
    }
}

//==============================================================================
std::unique_ptr<SoxrResampler> SoxrResampler::create (double sourceRate)
{
    soxr_error_t error = nullptr;
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    auto* handle = soxr_create (sourceRate, ModuleFormat::sampleRate, 1, &error, &io, &quality, &runtime);

    if (handle == nullptr)
        return {};

    if (error != nullptr)
    {
        soxr_delete (handle);
        return {};
    }

    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SoxrResampler> (new SoxrResampler (handle));
}

SoxrResampler::~SoxrResampler()
{
    soxr_delete (soxrHandle);
}

ResamplerStep SoxrResampler::process (const float* input, int numInput, float* output, int maxOutput)
{
    size_t used = 0, produced = 0;
    const auto error = soxr_process (soxrHandle, input, (size_t) numInput, &used, output, (size_t) maxOutput, &produced);
    // Either count may be 0, as when the filter takes input before it has output to give, so
    // callers loop on both.
    return { (int) used, (int) produced, error != nullptr };
}

} // namespace Vesk
