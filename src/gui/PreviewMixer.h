#pragma once

#include "ModuleFormat.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>

namespace Vesk
{

/** Mixes the eight slots' previews into the output: each transport, halved,
    on output channels 0 and 1; further channels stay silent.

    prepareToPlay and releaseResources come from the thread that starts or
    stops the device, never during getNextAudioBlock, which the audio thread
    calls. The transports are the slots'; they lock themselves.
*/
class PreviewMixer : public juce::AudioSource
{
public:
    static constexpr int numSlots = ModuleFormat::numChannels;
    static constexpr float slotMixGain = 0.5f;

    explicit PreviewMixer (std::array<juce::AudioTransportSource*, numSlots> slotTransports);

    /** Prepares the eight transports and sizes the scratch buffers, the only
        place where they are sized. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** The scratch buffers keep their memory. */
    void releaseResources() override;

    /** Allocates nothing. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

private:
    const std::array<juce::AudioTransportSource*, numSlots> transports;
    std::array<juce::AudioBuffer<float>, numSlots> slotBuffers;

    /** Mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    JUCE_DECLARE_NON_COPYABLE (PreviewMixer)
};

} // namespace Vesk
