#include "Commands.h"

#include "bank/card/BankStaging.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    /** TOLVA_EXPORT_KILL_AT=<step> (see Vesk::ExportStepHook) ends the process
        at once when an export reaches that step, as a crash or a pulled plug
        would: the tests see what the card holds then. */
    void killAtExportStepOnRequest()
    {
        const auto* step = std::getenv ("TOLVA_EXPORT_KILL_AT");

        if (step == nullptr)
            return;

        Vesk::setExportStepHook ([killStep = juce::String::fromUTF8 (step)] (const juce::String& reached)
        {
            if (reached == killStep)
                std::raise (SIGKILL);

            return true;
        });
    }
}

int main (int argc, char* argv[])
{
    const auto start = std::chrono::steady_clock::now();
    killAtExportStepOnRequest();

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Vesk::Cli::Console console { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, [start]
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    } };

    return Vesk::Cli::runTolva (arguments, console);
}
