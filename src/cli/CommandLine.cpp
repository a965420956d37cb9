/*
 * Splits a command's arguments into options and operands against a table of OptionSpecs, and turns
 * option texts into checked values. parseArguments stores at least one string for each option it
 * meets, and the lookups in ParsedArguments rely on that. The value helpers either return
 * something usable or throw a UsageError that carries the command's name, so callers need no error
 * paths of their own.
 */
#include "CommandLine.h"

#include "bank/card/BankNumber.h"
#include "bank/convert/SampleEdits.h"
#include "bank/format/ModuleFormat.h"
#include "bank/sample/SampleName.h"

namespace Vesk::Cli
{

bool ParsedArguments::has (const juce::String& option) const
{
    return options.count (option) > 0;
}

juce::String ParsedArguments::valueOf (const juce::String& option) const
{
    const auto found = options.find (option);
    // Taking the first element needs no size test: parseArguments adds a string, if only an empty
    // one, whenever it creates an entry.
    return found == options.end() ? juce::String() : found->second[0];
}

juce::StringArray ParsedArguments::valuesOf (const juce::String& option) const
{
    const auto found = options.find (option);
    return found == options.end() ? juce::StringArray() : found->second;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto number = std::strtod (utf8.c_str(), &end);

    // The end test refuses trailing text such as "5-3", and the empty test is needed because
    // strtod then stops at the very start, which is also the end. The character test refuses what
    // strtod would take: "1e3", "0x10", "inf" or a leading space.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (number)
        || ! text.containsOnly ("0123456789.+-"))
        return std::nullopt;

    return number;
}

std::optional<double> trimThresholdOption (const ParsedArguments& parsed, const juce::String& command)
{
    if (! parsed.has ("--trim-silence"))
        return std::nullopt;

    const auto text = parsed.valueOf ("--trim-silence");

    // "--trim-silence" and "--trim-silence=" both arrive as an empty text and both mean the
    // default.
    if (text.isEmpty())
        return defaultSilenceThresholdDb;

    const auto decibels = parseNumber (text);

    if (! decibels || *decibels <= 0.0)
        throw UsageError { "--trim-silence=DB takes the decibels below the peak, a number above 0, not '" + text + "'", command };

    return decibels;
}

int bankNumberOption (const juce::String& text, const juce::String& command)
{
    if (const auto number = parseBankNumber (text))
        return *number;

    throw UsageError { "bank number '" + text + "' is not one from 1 to " + juce::String (ModuleFormat::maxBankNumber), command };
}

juce::String checkedName (const juce::String& name, const juce::String& whatItNames, const juce::String& command)
{
    if (isLongerThanAName (name))
        throw UsageError { whatItNames + " '" + name + "' is longer than " + juce::String (ModuleFormat::maxNameLength) + " characters", command };

    if (name.containsAnyOf ("\r\n"))
        throw UsageError { whatItNames + " '" + name + "' holds a line break", command };

    return name;
}

ParsedArguments parseArguments (const juce::StringArray& arguments, const std::vector<OptionSpec>& specs,
                                const juce::String& command)
{
    ParsedArguments parsed;
    auto optionsEnded = false;

    auto fail = [&command] (const juce::String& message) { throw UsageError { message, command }; };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Anything after "--" lands here, even a text that starts with a dash.
        if (optionsEnded || argument == "-" || ! argument.startsWith ("-"))
        {
            parsed.operands.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Only the first "=" splits, so "--name=a=b" gives the option "--name" the value "a=b".
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto spec = std::find_if (specs.begin(), specs.end(), [&] (const OptionSpec& s) { return s.name == name; });

        if (spec == specs.end())
            fail ((argument.startsWith ("--") ? "unrecognized option '" : "invalid option '") + argument + "'");

        const auto hasInlineValue = argument.containsChar ('=');
        juce::String value;

        if (! spec->takesValue && hasInlineValue)
            fail ("option '" + name + "' doesn't allow an argument");

        if (spec->takesValue)
        {
            if (hasInlineValue)
                value = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (spec->valueOptional)
                value = {};
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                fail ("option '" + name + "' requires an argument");
        }

        // Tested before the value is stored, as storing it is what makes has() true.
        if (parsed.has (name) && ! spec->repeatable)
            fail ("option '" + name + "' given more than once");

        // An option without a value stores an empty string, which is how has() later finds it.
        parsed.options[name].add (value);
    }

    return parsed;
}

} // namespace Vesk::Cli
