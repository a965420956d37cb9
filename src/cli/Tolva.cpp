/*
 * Picks the command named by the first argument and runs it with the rest. Usage errors from the
 * parsing here or inside a command travel as UsageError to runTolva, the one place that words them
 * for the user and turns them into an exit status.
 */
#include "Commands.h"
#include "Help.h"

namespace Vesk::Cli
{

namespace
{
    using CommandFunction = ExitStatus (*) (const juce::StringArray&, Console&);

    CommandFunction findCommand (const juce::String& name)
    {
        if (name == "export")   return runExport;
        if (name == "info")     return runInfo;
        if (name == "check")    return runCheck;
        if (name == "card")     return runCard;
        return nullptr;
    }

    ExitStatus runCommandLine (const juce::StringArray& arguments, Console& console)
    {
        if (arguments.isEmpty())
            throw UsageError { "missing command", {} };

        const auto first = arguments[0];

        if (first == "--help")
        {
            console.out << programHelp();
            return success;
        }

        if (first == "--version")
        {
            console.out << versionText();
            return success;
        }

        const auto command = findCommand (first);

        if (command == nullptr)
            throw UsageError { (first.startsWith ("-") ? "unrecognized option '" : "unknown command '") + first + "'", {} };

        // The command's name is dropped; for "info" alone this passes an empty array, not an
        // error.
        return command (juce::StringArray (arguments.begin() + 1, arguments.size() - 1), console);
    }
}

ExitStatus runTolva (const juce::StringArray& arguments, Console& console)
{
    try
    {
        return runCommandLine (arguments, console);
    }
    catch (const UsageError& error)
    {
        // Errors raised before a command is known carry an empty command, so the hint falls back
        // to the program's own help.
        const auto help = error.command.isEmpty() ? juce::String ("tolva --help") : "tolva " + error.command + " --help";
        console.message (error.message);
        console.err << "Try '" << help << "' for more information." << std::endl;
        return usageError;
    }
}

} // namespace Vesk::Cli
