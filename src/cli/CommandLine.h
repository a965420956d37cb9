#pragma once

#include "Console.h"

#include <map>
#include <optional>
#include <vector>

namespace Vesk::Cli
{

/** A long option that a command takes. */
struct OptionSpec
{
    juce::String name;          ///< with its dashes, e.g. "--number"
    bool takesValue = false;
    bool repeatable = false;
    bool valueOptional = false; ///< the value comes only as "--name=VALUE"; "--name" alone has none
};

/** A command's arguments, split into options and operands. */
class ParsedArguments
{
public:
    bool has (const juce::String& option) const;

    /** The value of an option given once; empty when it was not given. */
    juce::String valueOf (const juce::String& option) const;

    /** Every value of a repeatable option, in the order given. */
    juce::StringArray valuesOf (const juce::String& option) const;

    juce::StringArray operands;

private:
    friend ParsedArguments parseArguments (const juce::StringArray&, const std::vector<OptionSpec>&, const juce::String&);
    std::map<juce::String, juce::StringArray> options;
};

/** A plain decimal number, e.g. "-6", "2.5"; none for anything else. */
std::optional<double> parseNumber (const juce::String& text);

/** The threshold of --trim-silence[=DB]: DB below the peak, the core's
    default when given no value, or none when the option is absent. Throws
    UsageError for a value that is not a number above 0. */
std::optional<double> trimThresholdOption (const ParsedArguments& parsed, const juce::String& command);

/** The bank number a text names (see parseBankNumber); throws UsageError for any other text. */
int bankNumberOption (const juce::String& text, const juce::String& command);

/** A name as the window's fields take it: one line of at most 8 characters.
    Throws UsageError, saying what it names ("bank name"), for any other. */
juce::String checkedName (const juce::String& name, const juce::String& whatItNames, const juce::String& command);

/** Splits a command's arguments as GNU programs do: "--name VALUE" or
    "--name=VALUE", "--" ends the options, and a lone "-" is an operand.
    Throws UsageError (naming the command) for an unknown option, a missing
    or unexpected value, or an option given twice that may be given once. */
ParsedArguments parseArguments (const juce::StringArray& arguments, const std::vector<OptionSpec>& options,
                                const juce::String& command);

} // namespace Vesk::Cli
