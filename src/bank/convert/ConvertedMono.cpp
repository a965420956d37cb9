/*
 * Holds resampled mono frames in chunks of one fixed size, and fills them in two ways.
 * convertRegion runs a region of a reader through the resampler and appends what comes out.
 * MonoConverter is fed during a load instead: add for each decoded block, finish once, then
 * handOver. When the budget or the resampler fails it, drop clears converted, and from then on add
 * and finish keep nothing and handOver returns null.
 */
#include "bank/convert/ConvertedMono.h"

#include "bank/convert/MonoSignal.h"
#include "bank/convert/SampleConversion.h"

namespace Vesk
{

namespace
{
    using MonoSource = ConversionOptions::MonoSource;

    // Silence handed to the resampler after the source, a block at a time,
    // until the frames that the source's length asks for are made.
    constexpr int silenceBlockFrames = 4096;
}

ConvertedMono::ConvertedMono (MonoSource monoSource, ConversionOptions::Resampler resamplerUsed)
    : mono (monoSource), resampler (resamplerUsed)
{
}

std::shared_ptr<const ConvertedMono> ConvertedMono::convertRegion (juce::AudioFormatReader& reader, double sourceRate,
                                                                    const ConversionPlan& plan, const ConversionOptions& options)
{
    // The output length follows from the plan, so a region too large to keep is refused before
    // anything is decoded.
    const auto numWanted = planResampling (plan.numSourceFrames, sourceRate).numOutputFrames;

    if (numWanted > maxFrames)
        return nullptr;

    auto converted = std::make_shared<ConvertedMono> (options.mono, options.resampler);
    converted->firstSourceFrame = plan.firstSourceFrame;
    converted->numSourceFrames = plan.numSourceFrames;
    converted->reversed = plan.reversed;

    const auto read = forEachResampledBlock (reader, sourceRate, plan, options, [&converted] (const float* frames, int count)
    {
        converted->append (frames, count);
    });

    // A failed read may have left the first part of the region in converted. It is discarded,
    // since covers could not tell it from the whole.
    return read ? converted : nullptr;
}

bool ConvertedMono::isMadeAs (const ConversionOptions& options) const noexcept
{
    return options.mono == mono && options.resampler == resampler;
}

// Only an exact match counts: a kept region is not used for a smaller one inside it.
bool ConvertedMono::covers (const ConversionPlan& plan) const noexcept
{
    return plan.firstSourceFrame == firstSourceFrame && plan.numSourceFrames == numSourceFrames && plan.reversed == reversed;
}

void ConvertedMono::append (const float* frames, int count)
{
    for (int done = 0; done < count;)
    {
        // True when every chunk is full, and also at the start, when there are no frames and no
        // chunks.
        if (numFrames == (juce::int64) chunks.size() * framesPerChunk)
            chunks.emplace_back (static_cast<float*> (allocateKeptChunk()));

        const auto offset = numFrames % framesPerChunk;
        // A block may straddle chunks. If a chunk held 1000 frames, 300 frames added at frame 900
        // would be copied as 100 and then 200.
        const auto n = (int) juce::jmin ((juce::int64) (count - done), framesPerChunk - offset);
        std::copy (frames + done, frames + done + n, chunks.back().get() + offset);
        numFrames += n;
        done += n;
    }
}

void ConvertedMono::read (juce::int64 startFrame, float* destination, int numWanted) const
{
    // A negative start would index in front of the first chunk, so callers must rule it out.
    jassert (startFrame >= 0);
    // With 1000 frames held, asking for 300 from frame 900 copies 100 and leaves 200 to the
    // silence below. A start past the end copies none.
    const auto numHeld = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numWanted, numFrames - startFrame);

    for (int done = 0; done < numHeld;)
    {
        const auto frame = startFrame + done;
        const auto offset = frame % framesPerChunk;
        const auto count = (int) juce::jmin ((juce::int64) (numHeld - done), framesPerChunk - offset);
        const auto* from = chunks[(size_t) (frame / framesPerChunk)].get() + offset;
        std::copy (from, from + count, destination + done);
        done += count;
    }

    std::fill (destination + numHeld, destination + numWanted, 0.0f);
}

//==============================================================================
MonoConverter::MonoConverter (const juce::AudioFormatReader& source, DecodedFramesBudget& budgetToUse)
    : budget (budgetToUse),
      numChannels ((int) source.numChannels),
      sourceRate (source.sampleRate)
{
    jassert (budget.getConversionToKeep().has_value());
    // jassert checks in debug builds only; elsewhere a budget without a conversion gets the
    // standard one.
    const auto options = budget.getConversionToKeep().value_or (ConversionOptions());
    resampler = createResampler (options.resampler, sourceRate);

    // Without a resampler converted stays null, which turns add and finish into no-ops.
    if (resampler != nullptr)
        converted = std::make_shared<ConvertedMono> (options.mono, options.resampler);

    // Only the mix gets a buffer of its own, sized for one read, which is why add takes no more
    // than framesPerRead frames.
    mono.resize (options.mono == MonoSource::mix ? (size_t) DecodedFrames::framesPerRead : 0);
}

MonoConverter::~MonoConverter()
{
    // After handOver bytesTaken is 0 and this gives nothing back; a load given up midway returns
    // all it took.
    drop();
}

void MonoConverter::add (const float* const* channels, int numFrames)
{
    jassert (numFrames <= DecodedFrames::framesPerRead);

    // The length of the source is not known until finish, so no limit is set on the frames made
    // here.
    if (converted != nullptr)
        resample (MonoSignal::framesOf (channels, numChannels, converted->mono, mono.data(), numFrames), numFrames,
                  std::numeric_limits<juce::int64>::max());
}

void MonoConverter::finish (juce::int64 numSourceFrames)
{
    const auto wanted = planResampling (numSourceFrames, sourceRate).numOutputFrames;
    const std::vector<float> silence ((size_t) silenceBlockFrames);

    // The resampler may still owe frames for input it has taken, and silence pushes them out.
    // resample can drop converted midway, so it is tested on each round.
    while (converted != nullptr && converted->numFrames < wanted)
        resample (silence.data(), silenceBlockFrames, wanted);

    // The source's last frames may have made a frame or two past the length
    // that its conversion writes.
    if (converted != nullptr)
    {
        converted->numFrames = juce::jmin (converted->numFrames, wanted);
        // firstSourceFrame stays 0 and reversed false, so covers accepts only a plan for the whole
        // source, forwards.
        converted->numSourceFrames = numSourceFrames;
    }
}

std::shared_ptr<const ConvertedMono> MonoConverter::handOver()
{
    // Cleared so that the destructor does not give back bytes that the handed-over frames still
    // occupy.
    bytesTaken = 0;
    return std::move (converted);
}

/** Makes frames out of the input until it is used up or framesWanted are made. */
void MonoConverter::resample (const float* frames, int numFrames, juce::int64 framesWanted)
{
    for (int consumed = 0; converted != nullptr && consumed < numFrames && converted->numFrames < framesWanted;)
    {
        if (! makeRoom())
        {
            drop();
            return;
        }

        auto& kept = *converted;
        const auto offset = kept.numFrames % ConvertedMono::framesPerChunk;
        // Room ends at the chunk's end or at framesWanted, whichever is nearer. Input left over
        // goes into the next round, with a new chunk if needed.
        const auto room = (int) juce::jmin (ConvertedMono::framesPerChunk - offset, framesWanted - kept.numFrames);
        const auto step = resampler->process (frames + consumed, numFrames - consumed, kept.chunks.back().get() + offset, room);

        // A step that takes nothing and makes nothing would repeat forever with the same
        // arguments, so it counts as a failure.
        if (step.failed || (step.consumed == 0 && step.produced == 0))
        {
            drop();
            return;
        }

        consumed += step.consumed;
        kept.numFrames += step.produced;
    }
}

/** A chunk with room for the next frame, taken from the budget when the last is full. */
bool MonoConverter::makeRoom()
{
    auto& kept = *converted;

    if (kept.numFrames < (juce::int64) kept.chunks.size() * ConvertedMono::framesPerChunk)
        return true;

    constexpr auto bytes = DecodedFrames::bytesPerChunk;

    // The limit for one source is tested first, so the shared budget is asked only for a chunk
    // this source may have. On failure bytesTaken is unchanged and drop gives back exactly what
    // was taken.
    if (bytesTaken + bytes > budget.getBytesPerSource() || ! budget.take (bytes))
        return false;

    bytesTaken += bytes;
    kept.chunks.emplace_back (static_cast<float*> (allocateKeptChunk()));
    return true;
}

void MonoConverter::drop()
{
    // The chunks are freed before their bytes return to the budget, so that nobody can take those
    // bytes while the memory is still held. A second call gives back 0.
    converted.reset();
    budget.giveBack (bytesTaken);
    bytesTaken = 0;
}

} // namespace Vesk
