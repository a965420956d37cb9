#pragma once

#include "bank/format/ModuleFormat.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>

namespace Vesk
{

/** Mixes the eight slots' previews, the edit view's and the browser's into
    the output: each transport, halved, on output channels 0 and 1; further
    channels stay silent.

    prepareToPlay and releaseResources come from the thread that starts or
    stops the device, never during getNextAudioBlock, which the audio thread
    calls. The transports are the slots'; they lock themselves.
*/
class PreviewMixer : public juce::AudioSource
{
public:
    static constexpr int numSlots = ModuleFormat::numChannels;
    static constexpr float slotMixGain = 0.5f;

    explicit PreviewMixer (std::array<juce::AudioTransportSource*, numSlots> slotTransports,
                           juce::AudioTransportSource* editTransport = nullptr,
                           juce::AudioTransportSource* browserTransport = nullptr);

    /** Prepares the transports and sizes the scratch buffers, the only
        place where they are sized. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** The scratch buffers keep their memory. */
    void releaseResources() override;

    /** Allocates nothing. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

private:
    static constexpr int numSources = numSlots + 2;

    /** The slots' transports, then the edit view's and the browser's, if any. */
    std::array<juce::AudioTransportSource*, numSources> transports;
    std::array<juce::AudioBuffer<float>, numSources> slotBuffers;

    /** Mixes one piece no longer than the scratch buffers. */
    void mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples);

    JUCE_DECLARE_NON_COPYABLE (PreviewMixer)
};

} // namespace Vesk
