#include "Json.h"

#include <charconv>

namespace Vesk::Cli
{

namespace
{
    template <typename Number>
    juce::String shortestDigits (Number number)
    {
        if (! std::isfinite (number))
            return "null";

        char digits[32];
        const auto end = std::to_chars (std::begin (digits), std::end (digits), number).ptr;
        return juce::String (digits, (size_t) (end - digits));
    }

    juce::String spaces (int count)
    {
        return juce::String::repeatedString (" ", count);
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

JsonObject& JsonObject::add (const char* key, const juce::String& json)
{
    members.add (jsonString (key) + ": " + json);
    return *this;
}

JsonObject& JsonObject::addText (const char* key, const juce::String& text)     { return add (key, jsonString (text)); }
JsonObject& JsonObject::addNumber (const char* key, double number)              { return add (key, shortestDigits (number)); }
JsonObject& JsonObject::addNumber (const char* key, float number)               { return add (key, shortestDigits (number)); }
JsonObject& JsonObject::addInteger (const char* key, juce::int64 number)        { return add (key, juce::String (number)); }
JsonObject& JsonObject::addBool (const char* key, bool value)                   { return add (key, value ? "true" : "false"); }
JsonObject& JsonObject::addNull (const char* key)                               { return add (key, "null"); }

juce::String JsonObject::toString (int indent) const
{
    const auto memberIndent = spaces (indent + 2);
    return "{\n" + memberIndent + members.joinIntoString (",\n" + memberIndent) + "\n" + spaces (indent) + "}";
}

juce::String jsonArray (const std::vector<JsonObject>& objects)
{
    if (objects.empty())
        return "[]";

    juce::StringArray items;

    for (const auto& object : objects)
        items.add ("  " + object.toString (2));

    return "[\n" + items.joinIntoString (",\n") + "\n]";
}

} // namespace Vesk::Cli
