#pragma once

#include "bank/convert/ConversionOptions.h"
#include "bank/format/ModuleFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace Vesk
{

class ConvertedMono;

/** How a source maps onto the module's rate: source frames per written frame,
    and how many frames are written. Both are worked out in single precision,
    as the module's sample files have always been made, so that a bank exported
    again comes out with the same lengths. */
struct ResamplingPlan
{
    float ratio = 1.0f;
    juce::int64 numOutputFrames = 0;
};

/** The plan for a source of this many frames at this rate (in Hz, above zero). */
ResamplingPlan planResampling (juce::int64 numSourceFrames, double sourceRate);

class StreamResampler;

/** The resampler that the choice names, from sourceRate to the module's
    rate, for a conversion fed from a reader and for one fed as a load
    decodes alike. Null when libsoxr cannot be set up for this rate. */
std::unique_ptr<StreamResampler> createResampler (ConversionOptions::Resampler, double sourceRate);

/** What of the source a conversion writes, and how: the source frames
    firstSourceFrame.. firstSourceFrame + numSourceFrames, played backwards
    when reversed, then resampled; the written frames multiplied by gain,
    then faded in over their first fadeInFrames and out over their last
    fadeOutFrames (linear in amplitude: the first frame of a fade-in and the
    last of a fade-out are silent). Each fade is at most the written length;
    where they overlap both apply. */
struct ConversionPlan
{
    juce::int64 firstSourceFrame = 0;
    juce::int64 numSourceFrames = 0;
    bool reversed = false;
    float gain = 1.0f;
    juce::int64 fadeInFrames = 0;
    juce::int64 fadeOutFrames = 0;

    /** The whole source at this gain, unedited. */
    static ConversionPlan wholeSource (juce::int64 numSourceFrames, float gain);
};

/** The factor of a linear fade at written frame index of numFrames written,
    with these fade lengths: 1 outside both fades. */
float fadeFactor (juce::int64 index, juce::int64 numFrames, juce::int64 fadeInFrames, juce::int64 fadeOutFrames);

/** Writes the reader's whole source as a module sample: 1 channel of 16-bit
    integer PCM at 44100 Hz in a WAV file that carries the given metadata. An
    existing target is replaced.

    The options pick what is written; their defaults are the standard
    conversion, byte for byte as the module's files have always been made:
    - mono: the first channel (or the second, or the mean of all channels);
    - resampler: from sourceRate to 44100 Hz by a Lagrange interpolator (two
      source frames of latency), or by libsoxr's band-limited "very high
      quality" resampler (no latency);
    - the written frames are multiplied by gain;
    - dither: none, or triangular noise of ±1 LSB from a generator seeded by
      the options' ditherSeed. The standard conversion leaves the 16-bit
      quantisation to JUCE's WAV writer, which truncates toward minus
      infinity; every other conversion rounds to the nearest step.
    Either resampler writes planResampling's number of frames, and hears
    silence past the source's last frame.

    The sample is converted block by block, so memory stays the same however
    long it is.

    Returns false when the target could not be opened, no writer or resampler
    could be made, or a read or a write failed; the target may then hold an
    incomplete file.

    Runs on the calling thread and reads the reader from its first frame: no
    other thread may use the reader meanwhile.
*/
bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, const juce::File& target,
                        const ConversionOptions& options = {});

/** The same conversion into a stream, which is deleted when done. */
bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, float gain,
                        const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream,
                        const ConversionOptions& options = {});

/** The same conversion of what the plan picks of the source, as the plan says.
    The whole source at the same gain writes what the overloads above write;
    a reversed plan reads the source block by block from its end, so memory
    stays the same as theirs. */
bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& plan,
                        const juce::StringPairArray& metadata, const juce::File& target,
                        const ConversionOptions& options = {});

/** The same conversion of the plan into a stream, which is deleted when done. */
bool writeModuleSample (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& plan,
                        const juce::StringPairArray& metadata, std::unique_ptr<juce::OutputStream> stream,
                        const ConversionOptions& options = {});

/** Makes what writeModuleSample makes of the plan's region of the reader's
    source, before it multiplies, fades and quantises the frames: all the
    frames it writes, handed to the visitor block after block. Returns false
    when the reader failed or no resampler could be made. On the calling
    thread, which owns the reader meanwhile. */
bool forEachResampledBlock (juce::AudioFormatReader& reader, double sourceRate, const ConversionPlan& plan,
                            const ConversionOptions& options, const std::function<void (const float* frames, int numFrames)>& visit);

/** Writes what was converted of a source (see ConvertedMono) as the plan
    says: it must cover the plan's region and direction, and the options
    must pick the mono source and resampler it was made with. Writes what the
    conversion of the source itself with that plan writes, byte for byte.
    Block by block, on the calling thread; the same outcomes as
    writeModuleSample. */
bool writeModuleSample (const ConvertedMono& converted, const ConversionPlan& plan,
                        const juce::StringPairArray& metadata, const juce::File& target,
                        const ConversionOptions& options);

/** Writes a source that is already a module sample (mono 16-bit integer PCM
    at 44100 Hz) as a module sample file whose frames are the source's,
    unchanged and as many: no resampling, no gain. The file carries the given
    metadata and is written as writeModuleSample writes it, so a file that the
    program wrote comes out byte for byte the same.

    Block by block, on the calling thread; the same conditions and outcomes as
    writeModuleSample.
*/
bool copyModuleFrames (juce::AudioFormatReader& reader, const juce::StringPairArray& metadata, const juce::File& target);

} // namespace Vesk
