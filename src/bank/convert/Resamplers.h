#pragma once

#include <cstdint>
#include <memory>

// libsoxr's handle, kept out of the program's headers.
struct soxr;

namespace Vesk
{

/** How far one call of a resampler went. */
struct ResamplerStep
{
    int consumed = 0;   ///< source frames taken from the input
    int produced = 0;   ///< frames written to the output
    bool failed = false;
};

/** A resampler that takes its source in pieces, as they come. */
class StreamResampler
{
public:
    virtual ~StreamResampler() = default;

    /** Writes at most maxOutput frames, taking from the input what it needs
        of it. Frames of the input that were not consumed must be handed in
        again, first, by the next call. */
    virtual ResamplerStep process (const float* input, int numInput, float* output, int maxOutput) = 0;
};

/** JUCE's Lagrange interpolator (juce::LagrangeInterpolator, as the standard
    conversion has always used it) made faster and able to pause.

    Every output frame comes from the same float steps in the same order as in
    JUCE's, so that it gives the same values to the bit: the sample files
    must not change. It is faster because it first works out where a run of
    output frames lies, then their values side by side, which the compiler
    turns into vector instructions; JUCE's computes one frame at a time
    through a ring of five frames.

    It stops where its input runs out and goes on with the next call, as if
    the calls' inputs were one: a load feeds it the source block by block as
    it decodes it. */
class LagrangeResampler : public StreamResampler
{
public:
    /** Source frames per output frame, in single precision, as ResamplingPlan has it. */
    explicit LagrangeResampler (float sourceFramesPerOutputFrame);

    /** Stops early only when the next frame needs a source frame beyond numInput. */
    ResamplerStep process (const float* input, int numInput, float* output, int maxOutput) override;

    /** The smallest ratio that it takes: a source rate of 86 Hz. */
    static constexpr float minimumRatio = 1.0f / 512.0f;

private:
    static constexpr int numTaps = 5;
    static constexpr int framesPerRun = 256;

    // JUCE keeps the position in double precision and adds the ratio to it.
    // Those sums are all exact: the ratio is a float of at least 2^-9, so
    // its last bit is worth at least 2^-32, and the position, a sum of such
    // ratios and whole numbers below 2^6 (the highest rate that loading takes
    // gives a ratio of 17.4), never needs more than 38 bits. So
    // a whole number of 2^-32 steps holds the position exactly, and its
    // whole part is a shift away.
    static constexpr int fractionBits = 32;
    static constexpr std::uint64_t one = std::uint64_t (1) << fractionBits;
    static constexpr double stepSize = 1.0 / (double) one;

    const std::uint64_t increment;
    std::uint64_t position = one;
    float history[numTaps] = {};

    // The last numTaps frames taken, then the first of the input: the taps
    // of the frames that reach back before the input lie side by side there.
    float head[2 * numTaps] = {};

    float taps[numTaps][framesPerRun];
    float offsets[framesPerRun];

    void computeRun (float* output, int numFrames) const;
};

/** libsoxr's linear-phase "very high quality" resampler from a source rate to
    the module's, one channel of floats, without threads of its own (see
    SampleConversion.h for what it keeps and how it starts and ends). */
class SoxrResampler : public StreamResampler
{
public:
    /** Null when libsoxr cannot be set up for this rate. */
    static std::unique_ptr<SoxrResampler> create (double sourceRate);

    ~SoxrResampler() override;

    /** One step of libsoxr: it takes what it will of the input and writes what it has. */
    ResamplerStep process (const float* input, int numInput, float* output, int maxOutput) override;

private:
    explicit SoxrResampler (soxr* handle) : soxrHandle (handle) {}

    soxr* const soxrHandle;
};

} // namespace Vesk
