/*
 * Runs the card command, which lists the banks of a card folder or makes one change to them. A
 * table of changes gives each subcommand its operands and says whether it may be forced. runCard
 * checks the subcommand, the operand count, the options and the folder in that order, then hands
 * over to listCardFolder or changeCard. Wrong usage found in the arguments here is thrown as a
 * UsageError, while a change that is refused or fails prints its message and returns failure.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"
#include "Json.h"

#include "bank/card/BankNumber.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardListing.h"

namespace Vesk::Cli
{

namespace
{
    const juce::String cardCommand { "card" };

    // The options of all subcommands together; runCard afterwards refuses those that the chosen
    // one doesn't take.
    const std::vector<OptionSpec> cardOptions {
        { "--json" },
        { "--dry-run" },
        { "--force" },
        { "--help" }
    };

    using Kind = CardChangeRequest::Kind;

    /** A change's subcommand: its name, what it takes after CARD, and what it did, for its message. */
    struct ChangeCommand
    {
        const char* name;
        Kind kind;
        juce::StringArray operands;     ///< after CARD: "FROM TO", "N", "N NAME"
        // When false, runCard refuses --force instead of ignoring it.
        bool takesForce;
    };

    // The table drives the lookup of the name, the operand count and the usage message. requestOf
    // reads the first operand as a bank number, and a second one too unless the kind is rename, so
    // a new row has to fit that or requestOf must change with it. The list of names in runCard's
    // message for a missing subcommand is written out separately.
    const ChangeCommand changeCommands[] = {
        { "mv", Kind::move, { "FROM", "TO" }, true },
        { "swap", Kind::swap, { "A", "B" }, false },
        { "cp", Kind::copy, { "FROM", "TO" }, true },
        { "rm", Kind::remove, { "N" }, false },
        { "name", Kind::rename, { "N", "NAME" }, false },
    };

    // Only adds an "s", so it suits nouns with a regular plural: "1 sample", but "0 samples" and
    // "2 samples".
    juce::String countOf (int number, const juce::String& thing)
    {
        return juce::String (number) + " " + thing + (number == 1 ? "" : "s");
    }

    // The time is the sum over the bank's samples, to one decimal: two samples of 0.7 s and 0.8 s
    // show as "2 samples  1.5 s".
    juce::String describeBank (const ListedBank& bank)
    {
        double seconds = 0.0;

        for (const auto& sample : bank.samples)
            seconds += sample.seconds;

        return juce::String (bank.number) + "  " + (bank.name.isNotEmpty() ? bank.name : juce::String ("(no name)"))
               + "  " + countOf ((int) bank.samples.size(), "sample") + "  " + juce::String (seconds, 1) + " s"
               + "  " + shownBytes (bank.bytes);
    }

    // Gives the length of each sample and no total, unlike the line that describeBank makes.
    JsonObject bankAsJson (const ListedBank& bank)
    {
        std::vector<JsonObject> samples;

        for (const auto& sample : bank.samples)
            samples.push_back (JsonObject().addInteger ("channel", sample.channel)
                                           .addText ("file", sample.file)
                                           .addNumber ("seconds", sample.seconds)
                                           .addInteger ("bytes", sample.bytes));

        return JsonObject().addInteger ("number", bank.number)
                           .addText ("name", bank.name)
                           .addInteger ("bytes", bank.bytes)
                           .addArray ("samples", samples);
    }

    juce::String listingAsJson (const CardListing& listing)
    {
        std::vector<JsonObject> banks, problems;

        for (const auto& bank : listing.banks)
            banks.push_back (bankAsJson (bank));

        for (const auto& problem : listing.problems)
            problems.push_back (JsonObject().addText ("path", problem.path).addText ("text", problem.text));

        return JsonObject().addInteger ("free_bytes", listing.freeBytes)
                           .addInteger ("total_bytes", listing.totalBytes)
                           .addArray ("banks", banks)
                           .addArray ("problems", problems)
                           .toString (0);
    }

    // Problems found on the card are part of the listing, in either form, and don't change the
    // exit status: it is success even when there are some.
    ExitStatus listCardFolder (const juce::File& card, bool asJson, Console& console)
    {
        const auto listing = listCard (card);

        if (asJson)
        {
            console.print (listingAsJson (listing));
            return success;
        }

        for (const auto& bank : listing.banks)
            console.print (describeBank (bank));

        console.print (shownBytes (listing.freeBytes) + " free of " + shownBytes (listing.totalBytes)
                       + (listing.readOnly ? ", read-only" : ""));

        for (const auto& problem : listing.problems)
            console.print (problem.path + ": " + problem.text);

        return success;
    }

    // The arrow and second path appear only for an action that has a new path.
    juce::String describeAction (const PlannedAction& action)
    {
        return action.verb + " " + action.path + (action.newPath.isNotEmpty() ? " -> " + action.newPath : juce::String());
    }

    // Call it only after checkOperands has passed, since it picks operands by position without
    // looking at how many there are.
    CardChangeRequest requestOf (const ChangeCommand& command, const ParsedArguments& parsed)
    {
        CardChangeRequest request;
        request.kind = command.kind;
        request.force = parsed.has ("--force");
        // Operands 0 and 1 are the subcommand and CARD, so the change's own operands start at 2.
        request.from = bankNumberOption (parsed.operands[2], cardCommand);

        // A rename is the one change whose second operand is text and not a bank number. A change
        // with a single operand, such as rm, leaves request.to at its default.
        if (command.kind == Kind::rename)
            request.name = checkedName (parsed.operands[3], "bank name", cardCommand);
        else if (command.operands.size() > 1)
            request.to = bankNumberOption (parsed.operands[3], cardCommand);

        return request;
    }

    ExitStatus changeCard (const ChangeCommand& command, const juce::File& card, const ParsedArguments& parsed, Console& console)
    {
        const auto request = requestOf (command, parsed);

        // A dry run builds the same request as the real change, but returns before makeCardChange
        // is reached. A refused plan ends in failure, so the exit status tells whether the change
        // could be made.
        if (parsed.has ("--dry-run"))
        {
            const auto plan = planCardChange (card, request);

            if (! plan.canBeMade())
            {
                console.message (plan.refusal);
                return failure;
            }

            for (const auto& action : plan.actions)
                console.print (describeAction (action));

            return success;
        }

        const auto result = makeCardChange (card, request);

        if (! result.wasOk())
        {
            console.message (result.message);
            return failure;
        }

        // The backup is optional in the result; when there is one, the user is told where it lies.
        if (result.backup)
            console.print ("kept a backup of " + bankFolderName (result.backup->number) + " in " + result.backup->folder.getFullPathName());

        return success;
    }

    // Points into the constant table, so the result stays valid after the call. It is null for
    // "ls" as well as for an unknown name, and the caller has to tell the two apart.
    const ChangeCommand* findChangeCommand (const juce::String& name)
    {
        for (const auto& command : changeCommands)
            if (name == command.name)
                return &command;

        return nullptr;
    }

    void checkOperands (const ParsedArguments& parsed, const juce::String& subcommand, const juce::StringArray& takes)
    {
        // The 2 stands for the subcommand and CARD: "mv CARD 3 5" has four operands, 2 plus FROM
        // and TO. Too many are refused just like too few, with a message such as "card mv takes
        // CARD FROM TO".
        if (parsed.operands.size() != 2 + takes.size())
            throw UsageError { "card " + subcommand + " takes CARD" + (takes.isEmpty() ? juce::String() : " " + takes.joinIntoString (" ")),
                               cardCommand };
    }

    void refuseOption (const ParsedArguments& parsed, const juce::String& option, const juce::String& subcommand)
    {
        if (parsed.has (option))
            throw UsageError { "card " + subcommand + " takes no " + option, cardCommand };
    }
}

ExitStatus runCard (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseArguments (arguments, cardOptions, cardCommand);

    // Comes before the operand checks, so that --help works without a subcommand or a card.
    if (parsed.has ("--help"))
    {
        console.out << cardHelp();
        return success;
    }

    if (parsed.operands.isEmpty())
        throw UsageError { "card takes ls, mv, swap, cp, rm or name", cardCommand };

    const auto subcommand = parsed.operands[0];
    const auto* change = findChangeCommand (subcommand);

    if (subcommand != "ls" && change == nullptr)
        throw UsageError { "unknown card command '" + subcommand + "'", cardCommand };

    // "ls" passes an empty list, so it takes CARD and nothing more.
    checkOperands (parsed, subcommand, change != nullptr ? change->operands : juce::StringArray());

    // From here on a null change means "ls", as unknown names have been thrown out above.
    if (change == nullptr)
    {
        refuseOption (parsed, "--dry-run", subcommand);
        refuseOption (parsed, "--force", subcommand);
    }
    else
    {
        refuseOption (parsed, "--json", subcommand);

        if (! change->takesForce)
            refuseOption (parsed, "--force", subcommand);
    }

    // The path is kept as it was typed for the message, while the work is done on the absolute
    // file.
    const auto& path = parsed.operands[1];
    const auto card = absoluteFile (path);

    // Checked before either branch runs, so both can count on CARD being a folder at this point.
    // This case returns the usage status with its own message instead of throwing.
    if (! card.isDirectory())
    {
        console.message (path + ": " + (card.exists() ? "not a folder" : "no such folder"));
        return usageError;
    }

    return change != nullptr ? changeCard (*change, card, parsed, console)
                             : listCardFolder (card, parsed.has ("--json"), console);
}

} // namespace Vesk::Cli
