#pragma once

#include "Console.h"

namespace Vesk::Cli
{

/** Runs tolva with its arguments (the program's name left out): a command
    and what it takes, or --help or --version. Writes to the console, and
    returns the exit status. Runs on the calling thread. */
ExitStatus runTolva (const juce::StringArray& arguments, Console& console);

/** The commands, each with the arguments that follow its name. They throw
    UsageError for a command line they cannot carry out. */
ExitStatus runExport (const juce::StringArray& arguments, Console& console);
ExitStatus runInfo (const juce::StringArray& arguments, Console& console);
ExitStatus runCheck (const juce::StringArray& arguments, Console& console);
ExitStatus runCard (const juce::StringArray& arguments, Console& console);

} // namespace Vesk::Cli
