#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

namespace Vesk::Cli
{

/** tolva's exit statuses, as GNU programs use them. */
enum ExitStatus
{
    success = 0,
    failure = 1,     ///< the work failed, or a check found a problem
    usageError = 2   ///< the command line cannot be carried out, or a file to load was refused
};

/** Where a command writes: what it was asked for to out, messages to err. */
struct Console
{
    std::ostream& out;
    std::ostream& err;

    /** Whether err shows on a terminal: only there does a long export tell its progress. */
    bool errIsTerminal = false;

    /** Seconds since the command started. */
    std::function<double()> elapsedSeconds;

    /** A line of the command's result, to out. */
    void print (const juce::String& line);

    /** A message, to err, after the program's name: "tolva: cannot ...". */
    void message (const juce::String& text);

    /** A progress message, to err: only on a terminal, and only once the
        command has run for about a second, so that quick work stays quiet. */
    void progress (const juce::String& text);
};

/** Thrown where the command line cannot be carried out as written: tolva
    then names the problem, points at the help and exits with usageError. */
struct UsageError
{
    juce::String message;
    juce::String command;   ///< whose help to point at; empty for tolva's own
};

} // namespace Vesk::Cli
