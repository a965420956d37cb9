/*
 * Sums a fixed row of transports into the device's buffer. Preparing sizes one scratch buffer for
 * each place in the row; each audio block is then cut into pieces that fit, and each transport is
 * pulled into its own buffer before being added to the output. It borrows the transports, which
 * must outlive it.
 */
#include "gui/preview/PreviewMixer.h"

namespace Vesk
{

namespace
{
    constexpr int scratchChannels = 2;
}

PreviewMixer::PreviewMixer (std::array<juce::AudioTransportSource*, numSlots> slotTransports,
                            juce::AudioTransportSource* editTransport,
                            juce::AudioTransportSource* browserTransport)
{
    std::copy (slotTransports.begin(), slotTransports.end(), transports.begin());
    transports[numSlots] = editTransport;
    transports[numSlots + 1] = browserTransport;
}

void PreviewMixer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    for (size_t i = 0; i < transports.size(); ++i)
    {
        if (transports[i] != nullptr)
            transports[i]->prepareToPlay (samplesPerBlockExpected, sampleRate);

        // Sized even where there is no transport. The last flag keeps memory that is already large
        // enough.
        slotBuffers[i].setSize (scratchChannels, samplesPerBlockExpected, false, true, true);
    }
}

void PreviewMixer::releaseResources()
{
    for (auto* transport : transports)
        if (transport != nullptr)
            transport->releaseResources();
}

void PreviewMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    bufferToFill.clearActiveBufferRegion();

    // A device may deliver a longer block than it announced: mix it in pieces
    // that fit the scratch buffers rather than write past them.
    const auto pieceLength = slotBuffers[0].getNumSamples();

    // Before prepareToPlay the buffers are empty: the output stays silent, and the loop below,
    // which would never advance, is not entered.
    if (pieceLength <= 0)
        return;

    // With buffers of 512 frames, a block of 1200 is mixed as 512, 512 and 176.
    for (int done = 0; done < bufferToFill.numSamples; done += pieceLength)
        mixSlots (*bufferToFill.buffer, bufferToFill.startSample + done,
                  juce::jmin (pieceLength, bufferToFill.numSamples - done));
}

void PreviewMixer::mixSlots (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // A mono output gets only the transports' first channel.
    const auto channels = juce::jmin (output.getNumChannels(), scratchChannels);

    for (size_t i = 0; i < transports.size(); ++i)
    {
        if (transports[i] == nullptr)
            continue;

        auto& scratch = slotBuffers[i];
        const juce::AudioSourceChannelInfo slotBlock (&scratch, 0, numSamples);
        slotBlock.clearActiveBufferRegion();
        transports[i]->getNextAudioBlock (slotBlock);

        for (int c = 0; c < channels; ++c)
            output.addFrom (c, startSample, scratch, c, 0, numSamples, slotMixGain);
    }
}

} // namespace Vesk
