#pragma once

#include <memory>
#include <vector>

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

private:
    static constexpr int numTaps = 5;
    static constexpr int framesPerRun = 256;

    const double ratio;
    double position = 1.0;
    float history[numTaps] = {};

    // The last numTaps frames taken, then the input, so that every output
    // frame's taps lie side by side.
    std::vector<float> frames;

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
