/*
 * Checks a card or a single bank folder, prints one line for each finding and ends with a summary
 * line. With --fix the work has two passes: interrupted exports and changes are finished first,
 * then the folder is checked again and the remaining findings are mended where a fix exists. The
 * exit status follows the number of problems left, so a run that fixes everything it finds
 * succeeds.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"

#include "bank/card/BankStaging.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardCheck.h"
#include "bank/card/CardFix.h"

namespace Vesk::Cli
{

namespace
{
    const juce::String checkCommand { "check" };

    const std::vector<OptionSpec> checkOptions {
        { "--fix" },
        { "--help" }
    };

    // Adds a plain "s" for anything but one: 1 gives "1 bank", 0 gives "0 banks".
    juce::String countOf (int number, const juce::String& thing)
    {
        return juce::String (number) + " " + thing + (number == 1 ? "" : "s");
    }

    juce::String shownPath (const CardFinding& finding, const CardCheckResult& result,
                            const juce::File& folder, const juce::String& path)
    {
        // A finding about the checked folder itself is shown as the user typed it; others are
        // shown relative to the place the check chose.
        return finding.file == folder ? path : finding.file.getRelativePathFrom (result.shownFrom);
    }

    /** Whether finishing the export or change left the new bank: the other way it leaves the old one. */
    bool isCommitted (const CardFinding& finding)
    {
        if (finding.isInterruptedCardChange)
        {
            const auto interrupted = findInterruptedCardChange (finding.file.getParentDirectory());
            return interrupted && interrupted->committed;
        }

        // The result of bankFolderOf is used without a test, so call this only for a finding that
        // runCheck has passed through isInterrupted.
        const auto interrupted = findInterruptedExport (*BankStaging::bankFolderOf (finding.file));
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

    // Comes after --help, which needs no folder.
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

    // Exports and changes cut off midway are finished first: the banks are checked as finishing leaves them.
    if (fixing)
    {
        for (const auto& finding : result.findings)
        {
            if (! isInterrupted (finding))
                continue;

            // Asked before finishing, because isCommitted looks up the interrupted state on disk
            // and finishing changes it.
            const auto outcome = isCommitted (finding) ? ": finished" : ": removed";
            const auto finished = finishInterrupted (finding);
            console.print (shownPath (finding, result, folder, path) + ": " + finding.problem
                           + (finished ? outcome : ": could not be finished"));

            if (finished)
                ++numFixed;
            else
                ++numLeft;
        }

        // The first findings describe the folder before anything was finished, so they cannot be
        // used for the fixes below.
        result = checkCard (folder);
    }

    for (const auto& finding : result.findings)
    {
        // Already printed and counted in the first pass; counting it here would report one problem
        // twice.
        if (fixing && isInterrupted (finding))
            continue;

        auto line = shownPath (finding, result, folder, path) + ": " + finding.problem;
        // Three outcomes: no value when no fix was tried, true when it worked, false when it
        // failed. The line gets an ending only for the last two.
        const auto fixed = fixing ? fixFinding (finding) : std::nullopt;

        if (fixed)
            line << (finding.isJunk ? (*fixed ? ": removed" : ": could not be removed")
                                    : (*fixed ? ": renamed" : ": could not be renamed"));

        // Without --fix there is no value here, so every finding counts as left.
        if (fixed && *fixed)
            ++numFixed;
        else
            ++numLeft;

        console.print (line);
    }

    // With 2 banks, 1 sample, 3 problems left and 1 fixed this reads "2 banks, 1 sample checked: 3
    // problems, 1 fixed".
    auto summary = countOf (result.numBanks, "bank") + ", " + countOf (result.numSamples, "sample") + " checked: "
                 + (numLeft == 0 ? juce::String ("no problems") : countOf (numLeft, "problem"));

    if (numFixed > 0)
        summary << ", " << numFixed << " fixed";

    console.print (summary);
    return numLeft == 0 ? success : failure;
}

} // namespace Vesk::Cli
