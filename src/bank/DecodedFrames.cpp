/*
 * Keeps decoded audio in memory as integer samples and serves it again through ordinary JUCE
 * readers. Frames are appended block by block, then createReader wraps the shared store in a
 * reader whose requests end in DecodedFrames::read. Appending has to be over before a reader is
 * made, since the reader takes its length once. A separate atomic budget counts the bytes that may
 * still be held.
 */
#include "DecodedFrames.h"

namespace Vesk
{

namespace
{
    class DecodedFramesReader : public juce::AudioFormatReader
    {
    public:
        explicit DecodedFramesReader (std::shared_ptr<const DecodedFrames> heldFrames)
            : juce::AudioFormatReader (nullptr, "Decoded frames"), frames (std::move (heldFrames))
        {
            lengthInSamples = frames->getNumFrames();
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    frames->read (c, startSampleInFile, destChannels[c] + startOffsetInDestBuffer, numSamples);

            return true;
        }

    private:
        // Shared ownership keeps the frames alive for as long as any reader on them exists.
        const std::shared_ptr<const DecodedFrames> frames;
    };
}

DecodedFrames::DecodedFrames (const juce::AudioFormatReader& source)
    : numChannels ((int) source.numChannels),
      sampleRate (source.sampleRate),
      bitsPerSample (source.bitsPerSample),
      usesFloatingPointData (source.usesFloatingPointData)
{
}

juce::int64 DecodedFrames::bytesFor (juce::int64 numFrames, int numChannels)
{
    // The 64-bit frame count comes first, so the whole product is computed in 64 bits.
    return numFrames * numChannels * (juce::int64) sizeof (int);
}

void DecodedFrames::append (const int* const* channels, int numNewFrames)
{
    // Only the last block may be short: read finds a block by dividing by framesPerBlock, so
    // nothing can follow a partial one.
    jassert (numNewFrames > 0 && numNewFrames <= framesPerBlock && numFrames % framesPerBlock == 0);

    auto& block = blocks.emplace_back ((size_t) numChannels * (size_t) numNewFrames);

    for (int c = 0; c < numChannels; ++c)
        std::copy (channels[c], channels[c] + numNewFrames, block.get() + (size_t) c * (size_t) numNewFrames);

    numFrames += numNewFrames;
}

void DecodedFrames::read (int channel, juce::int64 startFrame, int* destination, int numWanted) const
{
    const auto endFrame = startFrame + numWanted;
    // Clamps the request to the frames held; the rest becomes silence. With 15 frames held, 30
    // wanted from -10 give 10 zeros, frames 0 to 14, then 5 zeros. A channel beyond those held
    // gives only zeros.
    const auto firstHeld = juce::jlimit (startFrame, endFrame, (juce::int64) 0);
    const auto endHeld = channel < numChannels ? juce::jlimit (firstHeld, endFrame, numFrames) : firstHeld;

    std::fill (destination, destination + (firstHeld - startFrame), 0);
    std::fill (destination + (endHeld - startFrame), destination + numWanted, 0);

    for (auto frame = firstHeld; frame < endHeld;)
    {
        const auto blockIndex = frame / framesPerBlock;
        const auto blockStart = blockIndex * framesPerBlock;
        const auto blockLength = juce::jmin ((juce::int64) framesPerBlock, numFrames - blockStart);
        const auto count = juce::jmin (endHeld, blockStart + blockLength) - frame;
        // Channels lie one after another within a block, spaced by its actual length: in a last
        // block of 100 frames, channel 1 starts at index 100.
        const auto* from = blocks[(size_t) blockIndex].get() + channel * blockLength + (frame - blockStart);

        std::copy (from, from + count, destination + (frame - startFrame));
        frame += count;
    }
}

std::unique_ptr<juce::AudioFormatReader> DecodedFrames::createReader (std::shared_ptr<const DecodedFrames> frames)
{
    const auto& format = *frames;
    auto reader = std::make_unique<DecodedFramesReader> (frames);
    reader->numChannels = (unsigned int) format.numChannels;
    reader->sampleRate = format.sampleRate;
    reader->bitsPerSample = format.bitsPerSample;
    // Tells JUCE whether the integers carry float bit patterns.
    reader->usesFloatingPointData = format.usesFloatingPointData;
    return reader;
}

//==============================================================================
DecodedFramesBudget::DecodedFramesBudget (juce::int64 bytesPerSourceToKeep, juce::int64 bytesInAll)
    : bytesPerSource (bytesPerSourceToKeep), bytesLeft (bytesInAll)
{
}

bool DecodedFramesBudget::take (juce::int64 bytes)
{
    auto left = bytesLeft.load();

    do
    {
        if (left < bytes)
            return false;
    }
    while (! bytesLeft.compare_exchange_weak (left, left - bytes));

    return true;
}

void DecodedFramesBudget::giveBack (juce::int64 bytes)
{
    bytesLeft += bytes;
}

} // namespace Vesk
