/*
 * Turns juce::var trees and single values into JSON text. jsonText() starts textOf() at level 0;
 * it calls itself for array items and object members, and leaves strings and floating-point
 * numbers to jsonString() and jsonNumber().
 */
#include "bank/session/JsonText.h"

#include <charconv>

namespace Vesk
{

namespace
{
    // A template so that a float is written as a float: 0.1f gives "0.1", while the same value
    // widened to double would give "0.10000000149011612".
    template <typename Number>
    juce::String shortestDigits (Number number)
    {
        if (! std::isfinite (number))
            return "null";

        // The longest shortest form of a double has 24 characters, as in
        // "-2.2250738585072014e-308", so 32 are enough. to_chars adds no terminating zero, hence
        // the length given below.
        char digits[32];
        const auto end = std::to_chars (std::begin (digits), std::end (digits), number).ptr;
        return juce::String (digits, (size_t) (end - digits));
    }

    juce::String indentOf (int level)
    {
        return juce::String::repeatedString ("  ", level);
    }

    // The level is that of the value itself: its items go one level deeper and its closing bracket
    // returns to it. The opening bracket gets no indent, as it follows the text the caller has put
    // before it.
    juce::String textOf (const juce::var& value, int level)
    {
        if (value.isBool())
            return (bool) value ? "true" : "false";

        if (value.isInt() || value.isInt64())
            return juce::String ((juce::int64) value);

        // A whole double loses its point: 3.0 is written as "3", so a reader must accept an
        // integer where it expects a double.
        if (value.isDouble())
            return jsonNumber ((double) value);

        if (value.isString())
            return jsonString (value.toString());

        if (const auto* array = value.getArray())
        {
            if (array->isEmpty())
                return "[]";

            juce::StringArray items;

            for (const auto& item : *array)
                items.add (indentOf (level + 1) + textOf (item, level + 1));

            return "[\n" + items.joinIntoString (",\n") + "\n" + indentOf (level) + "]";
        }

        if (auto* object = value.getDynamicObject())
        {
            if (object->getProperties().isEmpty())
                return "{}";

            juce::StringArray members;

            for (const auto& property : object->getProperties())
                members.add (indentOf (level + 1) + jsonString (property.name.toString()) + ": "
                             + textOf (property.value, level + 1));

            return "{\n" + members.joinIntoString (",\n") + "\n" + indentOf (level) + "}";
        }

        return "null";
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

juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The object is reference-counted, and the var returned below takes hold of it.
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : members)
        object->setProperty (key, value);

    return juce::var (object);
}

juce::String jsonText (const juce::var& value)
{
    return textOf (value, 0);
}

} // namespace Vesk
