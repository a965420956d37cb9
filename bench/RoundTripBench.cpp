// Opens a bank from its folders and exports it again, as the editor does for
// a bank taken from the card: once with its module samples written back
// unchanged, once with every sample converted as a file loaded on its own is.
// Prints the wall time of each part.
// Usage: tolva_roundtrip_bench BANK_FOLDER OUTPUT_FOLDER

#include "bank/card/BankExport.h"
#include "bank/card/BankReading.h"

#include <iostream>

namespace
{
    double secondsSince (double startMs)
    {
        return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    }

    /** The same bank with every sample as a load of its file on its own gives it. */
    Vesk::Bank asLoadedOnTheirOwn (Vesk::Bank bank)
    {
        for (auto& slot : bank.slots)
        {
            if (slot.sample == nullptr)
                continue;

            auto sample = std::make_shared<Vesk::LoadedSample> (*slot.sample);
            sample->exportsUnchanged = false;
            sample->gain = Vesk::normalisingGain (sample->peak);
            slot.sample = sample;
        }

        return bank;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " BANK_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bankFolder = cwd.getChildFile (argv[1]);
    const auto output = cwd.getChildFile (argv[2]);

    auto start = juce::Time::getMillisecondCounterHiRes();
    const auto read = Vesk::readBank (bankFolder);
    const auto readSeconds = secondsSince (start);

    if (! read.isBank || ! read.failures.isEmpty())
    {
        std::cerr << "cannot read the bank in " << bankFolder.getFullPathName() << "\n";
        return 1;
    }

    start = juce::Time::getMillisecondCounterHiRes();
    const auto unchanged = Vesk::exportBank (read.bank, output.getChildFile ("unchanged"));
    const auto unchangedSeconds = secondsSince (start);

    start = juce::Time::getMillisecondCounterHiRes();
    const auto converted = Vesk::exportBank (asLoadedOnTheirOwn (read.bank), output.getChildFile ("converted"));
    const auto convertedSeconds = secondsSince (start);

    if (! unchanged.wasOk() || ! converted.wasOk())
    {
        std::cerr << "an export failed\n";
        return 1;
    }

    std::cout << "  open the bank (load and scan):      " << readSeconds << " s\n"
              << "  export, samples written unchanged:  " << unchangedSeconds << " s\n"
              << "  export, samples converted:          " << convertedSeconds << " s\n";
    return 0;
}
