#pragma once

#include "bank/decode/LoadedSample.h"

namespace Vesk
{

/** The progress of files loaded one after another, told as one: each file
    weighs its size (an empty one still takes its turn), so that one long
    file among short ones moves the progress for as long as it takes. A stop
    that the progress asks for is remembered: a load it cuts short comes
    back as a failure, which is no fault of its file.

    Used on the thread that loads. */
class WeighedProgress
{
public:
    WeighedProgress (const juce::Array<juce::File>& filesInTurn, LoadProgress progressToTell);

    /** Tells how far the loads before this file have come; false, and the
        file is not to be loaded, once a stop was asked for. */
    bool begin (const juce::File& file);

    /** The progress to hand to the load of the file begun: its own fraction,
        told as part of the whole. */
    LoadProgress ofFileBegun();

    /** The file begun has loaded, or failed to. */
    void end();

    /** Tells that everything has loaded; false if a stop was asked for. */
    bool finish();

    bool wasStopped() const noexcept    { return stopped; }

private:
    const LoadProgress progress;
    double totalWeight = 0.0, weightDone = 0.0, weightOfFileBegun = 0.0;
    bool stopped = false;

    bool tell (double weight);
};

} // namespace Vesk
