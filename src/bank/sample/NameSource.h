#pragma once

#include "bank/convert/ConversionOptions.h"

namespace Vesk
{

/** Where a slot's name came from. A default name follows its slot (a swap
    renames it after the new channel); every other name goes with its sample. */
enum class NameSource
{
    standard,   ///< "Chan 1" to "Chan 8", as at start-up
    file,       ///< derived from the file loaded into the slot
    user,       ///< typed, or at least opened for typing, by the user
    bank        ///< the file's name in a bank opened from its folder
};

/** The name a session file keeps it under: "default", "file", "user", "bank". */
juce::String nameOf (NameSource);

/** Every value, the default first; choiceNamed<NameSource> reads a name back. */
template <> const std::vector<NameSource>& allChoices();

} // namespace Vesk
