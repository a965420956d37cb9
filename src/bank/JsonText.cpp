/*
 * Turns strings and floating-point numbers into JSON tokens, each returned as a new string ready
 * to be placed in a document.
 */
#include "JsonText.h"

#include <charconv>

namespace Vesk
{

namespace
{
    template <typename Number>
    juce::String shortestDigits (Number number)
    {
        // JSON has no notation for infinities or NaN.
        if (! std::isfinite (number))
            return "null";

        char digits[32];
        // Without a precision, to_chars gives the fewest digits that read back as the same value
        // of this type: 0.1f gives 0.1, where widening it to double first would give
        // 0.10000000149011612.
        const auto end = std::to_chars (std::begin (digits), std::end (digits), number).ptr;
        return juce::String (digits, (size_t) (end - digits));
    }
}

juce::String jsonString (const juce::String& text)
{
    juce::String json ("\"");

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':   json << "\\\""; break;
            case '\\':  json << "\\\\"; break;
            case '\n':  json << "\\n"; break;
            case '\r':  json << "\\r"; break;
            case '\t':  json << "\\t"; break;
            default:
                if (c < 0x20)
                    json << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    json << juce::String::charToString (c);
        }
    }

    return json + "\"";
}

juce::String jsonNumber (double number)     { return shortestDigits (number); }
juce::String jsonNumber (float number)      { return shortestDigits (number); }

} // namespace Vesk
