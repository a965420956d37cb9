/*
 * Fills in each slot's default name, going through channel(), which counts from 1.
 */
#include "bank/sample/Bank.h"

namespace Vesk
{

juce::String defaultSlotName (int channel)
{
    return "Chan " + juce::String (channel);
}

Bank::Bank()
{
    for (int c = 1; c <= ModuleFormat::numChannels; ++c)
        channel (c).name = defaultSlotName (c);
}

} // namespace Vesk
