// Converts audio files into module samples with the export's conversion unit,
// one after another in one process, as the export does for a bank's slots.
// Usage: tolva_export_bench OUTPUT_FOLDER INPUT...
// Timing and memory are measured from outside (bench/run.sh).

#include "SampleConversion.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " OUTPUT_FOLDER INPUT...\n";
        return 2;
    }

    // A typical normalising gain: the multiplication costs what it does in the app.
    constexpr float gain = 0.67f / 0.9f;

    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (int i = 2; i < argc; ++i)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

        if (reader == nullptr)
        {
            std::cerr << "cannot read " << input.getFullPathName() << "\n";
            return 1;
        }

        const auto target = outputFolder.getChildFile (input.getFileNameWithoutExtension() + ".wav");

        if (! Vesk::writeModuleSample (*reader, reader->sampleRate, gain, reader->metadataValues, target))
        {
            std::cerr << "cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
