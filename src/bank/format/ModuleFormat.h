#pragma once

namespace Vesk
{

/** What the sampler module reads: a bank of eight channels, each one sample
    in this form, every name at most this long. */
namespace ModuleFormat
{
    constexpr double sampleRate = 44100.0;
    constexpr int bitsPerSample = 16;
    constexpr int bytesPerFrame = bitsPerSample / 8;   ///< of a sample's one channel
    constexpr int numChannels = 8;
    constexpr int maxNameLength = 8;
    constexpr int maxBankNumber = 99;   ///< banks are numbered from 1

    /** Level to which a loaded sample's largest magnitude is scaled, for the
        preview and for the export alike. */
    constexpr double peakTarget = 0.67;
}

} // namespace Vesk
