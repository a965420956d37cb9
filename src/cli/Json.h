#pragma once

#include "bank/session/JsonText.h"

#include <vector>

namespace Vesk::Cli
{

/** A JSON object, written member by member in the order they are added.
    Numbers are written in the fewest digits that read back as the same
    value; a number that is not finite becomes null. */
class JsonObject
{
public:
    JsonObject& addText (const char* key, const juce::String& text);
    JsonObject& addNumber (const char* key, double number);
    JsonObject& addNumber (const char* key, float number);
    JsonObject& addInteger (const char* key, juce::int64 number);
    JsonObject& addBool (const char* key, bool value);
    JsonObject& addNull (const char* key);

    /** A member holding the objects as an array. */
    JsonObject& addArray (const char* key, const std::vector<JsonObject>& objects);

    /** The object over several lines, each member indented by indent + 2 spaces. */
    juce::String toString (int indent) const;

private:
    struct Member
    {
        juce::String key, json;
        std::vector<JsonObject> array;  ///< what the member holds when json is empty
    };

    std::vector<Member> members;

    JsonObject& add (const char* key, const juce::String& json);
};

/** The objects as one JSON array, each object on lines of its own, the
    closing bracket indented by indent spaces. */
juce::String jsonArray (const std::vector<JsonObject>& objects, int indent = 0);

} // namespace Vesk::Cli
