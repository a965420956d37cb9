// Loads arbitrary bytes as the program loads a file, and converts the first
// seconds of whatever loads, as an export would.

#include "bank/convert/SampleConversion.h"
#include "bank/decode/LoadedSample.h"

#include <cstddef>
#include <cstdint>

namespace
{
    constexpr double secondsConverted = 2.0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto loaded = Vesk::loadSample (Vesk::SourceBytes::fromMemory (juce::MemoryBlock (data, size)),
                                          juce::File ("/fuzz/input.wav"));

    if (! loaded.wasOk())
        return 0;

    const auto& sample = *loaded.sample;
    auto reader = sample.createReader();

    if (reader == nullptr)
        return 0;

    reader->lengthInSamples = juce::jmin (reader->lengthInSamples, (juce::int64) (sample.sourceRate * secondsConverted));
    Vesk::writeModuleSample (*reader, sample.sourceRate, sample.gain, sample.metadata,
                             std::make_unique<juce::MemoryOutputStream>());
    return 0;
}
