#include "Commands.h"

#include <chrono>
#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    const auto start = std::chrono::steady_clock::now();

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Vesk::Cli::Console console { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, [start]
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    } };

    return Vesk::Cli::runTolva (arguments, console);
}
