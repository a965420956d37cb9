/*
 * Turns the fractions of single loads into one fraction of the summed file sizes, the calls for a
 * file going begin, ofFileBegun, end.
 */
#include "bank/decode/WeighedProgress.h"

namespace Vesk
{

namespace
{
    double weightOf (const juce::File& file)
    {
        return (double) juce::jmax ((juce::int64) 1, file.getSize());
    }
}

WeighedProgress::WeighedProgress (const juce::Array<juce::File>& filesInTurn, LoadProgress progressToTell)
    : progress (std::move (progressToTell))
{
    for (const auto& file : filesInTurn)
        totalWeight += weightOf (file);

    totalWeight = juce::jmax (1.0, totalWeight);
}

bool WeighedProgress::tell (double weight)
{
    // Once stopped, the callback is not asked again.
    stopped = stopped || (progress && ! progress (weight / totalWeight));
    return ! stopped;
}

bool WeighedProgress::begin (const juce::File& file)
{
    weightOfFileBegun = weightOf (file);
    return tell (weightDone);
}

LoadProgress WeighedProgress::ofFileBegun()
{
    // After 300 of 400 bytes, half of a 100-byte file tells 0.875.
    return [this] (double fractionOfFile) { return tell (weightDone + fractionOfFile * weightOfFileBegun); };
}

void WeighedProgress::end()
{
    weightDone += weightOfFileBegun;
    weightOfFileBegun = 0.0;
}

bool WeighedProgress::finish()
{
    return tell (totalWeight);
}

} // namespace Vesk
