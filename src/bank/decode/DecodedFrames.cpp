/*
 * Holds decoded audio in fixed-size chunks and serves it back through an ordinary JUCE reader,
 * with a shared byte counter that limits how much may be held. Filling repeats one cycle: when
 * isFull() says so, addChunk(), then spaceForNextRead() for the pointers to decode into, then
 * addDecoded() with the count that arrived. Readers from createReader() share the frames and go
 * through read(), which takes no lock, so filling must be over before they start. The frames never
 * consult the budget themselves; whoever fills them calls take() before adding a chunk.
 */
#include "bank/decode/DecodedFrames.h"

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace Vesk
{

void* allocateKeptChunk()
{
    constexpr size_t hugePageBytes = 2 * 1024 * 1024;
    // aligned_alloc wants a size that is a multiple of the alignment; 4 MiB is twice 2 MiB.
    auto* chunk = std::aligned_alloc (hugePageBytes, (size_t) DecodedFrames::bytesPerChunk);

    if (chunk == nullptr)
        throw std::bad_alloc();

   #if JUCE_LINUX
    // Only a hint, so its result is ignored: if the kernel declines, the chunk works with ordinary
    // pages.
    madvise (chunk, (size_t) DecodedFrames::bytesPerChunk, MADV_HUGEPAGE);
   #endif

    return chunk;
}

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
            // Float sources pass through these int pointers as raw bits; usesFloatingPointData,
            // set in createReader, tells the caller how to interpret them.
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    frames->read (c, startSampleInFile, destChannels[c] + startOffsetInDestBuffer, numSamples);

            return true;
        }

    private:
        const std::shared_ptr<const DecodedFrames> frames;
    };
}

DecodedFrames::DecodedFrames (const juce::AudioFormatReader& source)
    : numChannels ((int) source.numChannels),
      sampleRate (source.sampleRate),
      bitsPerSample (source.bitsPerSample),
      usesFloatingPointData (source.usesFloatingPointData),
      framesPerChunk (chunkFramesFor (numChannels)),
      nextRead ((size_t) numChannels)
{
    jassert (framesPerChunk * numChannels * (juce::int64) sizeof (int) <= bytesPerChunk);
}

juce::int64 DecodedFrames::chunkFramesFor (int numChannels)
{
    const auto fit = bytesPerChunk / ((juce::int64) sizeof (int) * numChannels);
    // Rounds down to whole reads so that no read straddles two chunks. Three channels: 4194304 /
    // 12 = 349525 frames fit, which is 21 reads, so 344064 frames.
    return juce::jmax ((juce::int64) 1, fit / framesPerRead) * framesPerRead;
}

juce::int64 DecodedFrames::bytesFor (juce::int64 numFrames, int numChannels)
{
    const auto perChunk = chunkFramesFor (numChannels);
    // Rounds up to whole chunks: 524289 stereo frames, one more than a chunk holds, take 8 MiB.
    return (numFrames + perChunk - 1) / perChunk * bytesPerChunk;
}

bool DecodedFrames::isFull() const noexcept
{
    // Also true before the first chunk, as 0 == 0, so filling starts by adding one.
    return numFrames == (juce::int64) chunks.size() * framesPerChunk;
}

void DecodedFrames::addChunk()
{
    jassert (isFull());
    chunks.emplace_back (static_cast<int*> (allocateKeptChunk()));
}

int* const* DecodedFrames::spaceForNextRead()
{
    jassert (! isFull() && numFrames % framesPerRead == 0);

    const auto offset = numFrames % framesPerChunk;

    // The pointers stay good when chunks grows, since only the owning pointers move, but the array
    // returned is overwritten by the next call.
    for (int c = 0; c < numChannels; ++c)
        nextRead[(size_t) c] = chunks.back().get() + c * framesPerChunk + offset;

    return nextRead.data();
}

void DecodedFrames::addDecoded (int numNewFrames)
{
    jassert (numNewFrames >= 0 && numNewFrames <= framesPerRead);
    numFrames += numNewFrames;
}

void DecodedFrames::read (int channel, juce::int64 startFrame, int* destination, int numWanted) const
{
    const auto endFrame = startFrame + numWanted;
    // Clamping keeps firstHeld and endHeld inside the request, so both fills have valid lengths.
    // With 100 frames held, 120 wanted from -10 give 10 zeros, frames 0 to 99, then 10 zeros; a
    // request wholly outside, or a channel not held, gives only zeros.
    const auto firstHeld = juce::jlimit (startFrame, endFrame, (juce::int64) 0);
    const auto endHeld = channel < numChannels ? juce::jlimit (firstHeld, endFrame, numFrames) : firstHeld;

    std::fill (destination, destination + (firstHeld - startFrame), 0);
    std::fill (destination + (endHeld - startFrame), destination + numWanted, 0);

    for (auto frame = firstHeld; frame < endHeld;)
    {
        const auto chunkIndex = frame / framesPerChunk;
        const auto chunkStart = chunkIndex * framesPerChunk;
        // Stops at the chunk's end, as a channel's frames are contiguous only within one chunk.
        const auto count = juce::jmin (endHeld, chunkStart + framesPerChunk) - frame;
        const auto* from = chunks[(size_t) chunkIndex].get() + channel * framesPerChunk + (frame - chunkStart);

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
    reader->usesFloatingPointData = format.usesFloatingPointData;
    return reader;
}

//==============================================================================
DecodedFramesBudget::DecodedFramesBudget (juce::int64 bytesPerSourceToKeep, juce::int64 bytesInAll,
                                          std::optional<ConversionOptions> conversion)
    : bytesPerSource (bytesPerSourceToKeep), conversionToKeep (std::move (conversion)), bytesLeft (bytesInAll)
{
}

bool DecodedFramesBudget::take (juce::int64 bytes)
{
    auto left = bytesLeft.load();

    do
    {
        // A failed exchange reloads left, so this check runs again on the current value and
        // concurrent loads cannot take the count below zero.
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
