/*
 * Writes result lines to one stream and prefixed messages to the other, flushing each message so
 * that it shows while work goes on.
 */
#include "Console.h"

namespace Vesk::Cli
{

namespace
{
    constexpr double quietSeconds = 1.0;
}

void Console::print (const juce::String& line)
{
    out << line << '\n';
}

void Console::message (const juce::String& text)
{
    err << "tolva: " << text << std::endl;
}

void Console::progress (const juce::String& text)
{
    // The null test comes first because calling an empty std::function throws.
    if (errIsTerminal && elapsedSeconds != nullptr && elapsedSeconds() >= quietSeconds)
        message (text);
}

} // namespace Vesk::Cli
