/*
 * Builds JSON text by hand so that members keep the order they were added in. The scalar calls
 * turn their value into finished JSON at once and chain, since each returns the object; arrays
 * stay as objects until toString, because their indentation depends on where they end up. toString
 * and jsonArray call each other down the nesting.
 */
#include "Json.h"

namespace Vesk::Cli
{

namespace
{
    juce::String spaces (int count)
    {
        return juce::String::repeatedString (" ", count);
    }
}

JsonObject& JsonObject::add (const char* key, const juce::String& json)
{
    members.push_back ({ jsonString (key), json, {} });
    return *this;
}

JsonObject& JsonObject::addArray (const char* key, const std::vector<JsonObject>& objects)
{
    members.push_back ({ jsonString (key), {}, objects });
    return *this;
}

JsonObject& JsonObject::addText (const char* key, const juce::String& text)     { return add (key, jsonString (text)); }
JsonObject& JsonObject::addNumber (const char* key, double number)              { return add (key, jsonNumber (number)); }
JsonObject& JsonObject::addNumber (const char* key, float number)               { return add (key, jsonNumber (number)); }
JsonObject& JsonObject::addInteger (const char* key, juce::int64 number)        { return add (key, juce::String (number)); }
JsonObject& JsonObject::addBool (const char* key, bool value)                   { return add (key, value ? "true" : "false"); }
JsonObject& JsonObject::addNull (const char* key)                               { return add (key, "null"); }

juce::String JsonObject::toString (int indent) const
{
    juce::StringArray lines;

    // An empty json marks an array member, so an empty array still comes out as []. With indent 0
    // the key sits at 2 spaces, the objects of its array at 4 and the closing bracket at 2.
    for (const auto& member : members)
        lines.add (spaces (indent + 2) + member.key + ": "
                   + (member.json.isNotEmpty() ? member.json : jsonArray (member.array, indent + 2)));

    return "{\n" + lines.joinIntoString (",\n") + "\n" + spaces (indent) + "}";
}

juce::String jsonArray (const std::vector<JsonObject>& objects, int indent)
{
    if (objects.empty())
        return "[]";

    juce::StringArray items;

    for (const auto& object : objects)
        items.add (spaces (indent + 2) + object.toString (indent + 2));

    return "[\n" + items.joinIntoString (",\n") + "\n" + spaces (indent) + "]";
}

} // namespace Vesk::Cli
