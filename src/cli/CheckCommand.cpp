#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"

#include "bank/card/BankStaging.h"
#include "bank/card/CardCheck.h"

namespace Vesk::Cli
{

namespace
{
    const juce::String checkCommand { "check" };

    const std::vector<OptionSpec> checkOptions {
        { "--fix" },
        { "--help" }
    };

    juce::String countOf (int number, const juce::String& thing)
    {
        return juce::String (number) + " " + thing + (number == 1 ? "" : "s");
    }

    juce::String shownPath (const CardFinding& finding, const CardCheckResult& result,
                            const juce::File& folder, const juce::String& path)
    {
        return finding.file == folder ? path : finding.file.getRelativePathFrom (result.shownFrom);
    }

    /** Whether finishing the export left the new bank: the other way it leaves the old one. */
    bool isCommitted (const juce::File& stagingFolder)
    {
        const auto interrupted = findInterruptedExport (*BankStaging::bankFolderOf (stagingFolder));
        return interrupted && interrupted->committed;
    }
}

ExitStatus runCheck (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseArguments (arguments, checkOptions, checkCommand);

    if (parsed.has ("--help"))
    {
        console.out << checkHelp();
        return success;
    }

    if (parsed.operands.size() != 1)
        throw UsageError { "check takes one folder, a card or a bank folder", checkCommand };

    const auto& path = parsed.operands[0];
    const auto folder = absoluteFile (path);

    if (! folder.isDirectory())
    {
        console.message (path + ": " + (folder.exists() ? "not a folder" : "no such folder"));
        return usageError;
    }

    auto result = checkCard (folder);
    const auto fixing = parsed.has ("--fix");
    auto numLeft = 0, numFixed = 0;

    // Exports cut off midway are finished first: the banks are checked as finishing leaves them.
    if (fixing)
    {
        for (const auto& finding : result.findings)
        {
            if (! finding.isInterruptedExport)
                continue;

            const auto outcome = isCommitted (finding.file) ? ": finished" : ": removed";
            const auto finished = finishInterruptedExport (*BankStaging::bankFolderOf (finding.file));
            console.print (shownPath (finding, result, folder, path) + ": " + finding.problem
                           + (finished ? outcome : ": could not be finished"));

            if (finished)
                ++numFixed;
            else
                ++numLeft;
        }

        result = checkCard (folder);
    }

    for (const auto& finding : result.findings)
    {
        if (fixing && finding.isInterruptedExport)
            continue;

        auto line = shownPath (finding, result, folder, path) + ": " + finding.problem;

        if (fixing && finding.isJunk)
        {
            const auto removed = finding.file.deleteFile();
            line << (removed ? ": removed" : ": could not be removed");

            if (removed)
                ++numFixed;
            else
                ++numLeft;
        }
        else
        {
            ++numLeft;
        }

        console.print (line);
    }

    auto summary = countOf (result.numBanks, "bank") + ", " + countOf (result.numSamples, "sample") + " checked: "
                 + (numLeft == 0 ? juce::String ("no problems") : countOf (numLeft, "problem"));

    if (numFixed > 0)
        summary << ", " << numFixed << " fixed";

    console.print (summary);
    return numLeft == 0 ? success : failure;
}

} // namespace Vesk::Cli
