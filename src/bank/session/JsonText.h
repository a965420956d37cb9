#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** JSON's literals as tolva writes them: readable by people (letters
    outside ASCII as they are, in UTF-8) and read back to the same value. */

/** A JSON string literal of the text: quotes, backslashes and control
    characters escaped, every other character as it is. */
juce::String jsonString (const juce::String& text);

/** A number in the fewest digits that read back as the same value; null
    for a number that is not finite, which JSON cannot hold. */
juce::String jsonNumber (double number);
juce::String jsonNumber (float number);

/** A JSON object of the members, in their order. */
juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members);

/** A whole JSON value, objects' members in their order, two spaces of
    indent per level; anything JSON cannot hold is written as null. */
juce::String jsonText (const juce::var& value);

} // namespace Vesk
