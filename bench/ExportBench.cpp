// Loads audio files into the slots of a bank, as the window does, then exports
// the bank and prints how long the export alone took.
// Usage: tolva_export_bench [--serial] OUTPUT_FOLDER INPUT...   (at most 8 inputs)
// Memory is measured from outside (bench/run.sh).

#include "bank/card/BankExport.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto serial = args[0] == "--serial";

    if (serial)
        args.remove (0);

    if (args.size() < 2 || args.size() > 1 + Vesk::ModuleFormat::numChannels)
    {
        std::cerr << "usage: " << argv[0] << " [--serial] OUTPUT_FOLDER INPUT...  (at most 8 inputs)\n";
        return 2;
    }

    const auto here = juce::File::getCurrentWorkingDirectory();
    Vesk::Bank bank;

    for (int channel = 1; channel < args.size(); ++channel)
    {
        const auto loaded = Vesk::loadSample (here.getChildFile (args[channel]));

        if (! loaded.wasOk())
        {
            std::cerr << args[channel] << ": " << loaded.failure.describeReason() << "\n";
            return 1;
        }

        bank.channel (channel).sample = loaded.sample;
        bank.channel (channel).name = loaded.sample->derivedName;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = Vesk::exportBank (bank, here.getChildFile (args[0]), {}, {},
                                          serial ? Vesk::ExportConcurrency::one : Vesk::ExportConcurrency::onePerCore);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    if (! result.wasOk())
    {
        std::cerr << "the export failed\n";
        return 1;
    }

    std::cout << "export seconds: " << seconds << "\n";
    return 0;
}
