// Writes one small file of every input format into a folder: the seeds from
// which the load fuzzer starts.
// Usage: tolva_fuzz_corpus FOLDER

#include "FormatFixtures.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::cerr << argv[0] << ": cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Short, so that the fuzzer's mutations reach every part of a file often.
    constexpr int numFrames = 1200;
    juce::Random random (1);
    juce::AudioBuffer<float> audio (2, numFrames);

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < numFrames; ++i)
            audio.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    for (const auto format : FormatFixtures::allFormats())
    {
        const auto rate = FormatFixtures::supportsRate (format, 44100.0) ? 44100.0 : 48000.0;
        const auto file = folder.getChildFile (FormatFixtures::nameOf (format) + FormatFixtures::extensionOf (format));
        const auto error = FormatFixtures::writeFormat (file, audio, rate, format);

        if (error.isNotEmpty())
        {
            std::cerr << argv[0] << ": " << file.getFullPathName() << ": " << error << "\n";
            return 1;
        }
    }

    return 0;
}
