#pragma once

#include "bank/session/JsonText.h"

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

    /** The object over several lines, each member indented by indent + 2 spaces. */
    juce::String toString (int indent) const;

private:
    juce::StringArray members;

    JsonObject& add (const char* key, const juce::String& json);
};

/** The objects as one JSON array, each object on lines of its own. */
juce::String jsonArray (const std::vector<JsonObject>& objects);

} // namespace Vesk::Cli
