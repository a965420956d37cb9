/*
 * Maps each name source to its session-file word and lists the sources for looking one up.
 */
#include "bank/sample/NameSource.h"

namespace Vesk
{

juce::String nameOf (NameSource source)
{
    switch (source)
    {
        case NameSource::standard:  return "default";
        case NameSource::file:      return "file";
        case NameSource::user:      return "user";
        case NameSource::bank:      return "bank";
    }

    // Only a value outside the enum gets here, and yields an empty string.
    return {};
}

template <>
const std::vector<NameSource>& allChoices()
{
    static const std::vector<NameSource> choices { NameSource::standard, NameSource::file, NameSource::user, NameSource::bank };
    return choices;
}

} // namespace Vesk
