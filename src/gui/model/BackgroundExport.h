#pragma once

#include "bank/card/BankExport.h"

#include <juce_events/juce_events.h>

namespace Vesk
{

/** One bank being exported on a thread of its own, so that the window stays
    painted meanwhile. Its progress and its result come back on the message
    thread, to the callbacks given at the start, as long as this object
    lives. An export is never cut off midway: destroying this waits for it. */
class BackgroundExport : private juce::Thread
{
public:
    struct Callbacks
    {
        /** How many of the bank's samples are converted so far, and of how many. */
        std::function<void (int samplesConverted, int samplesInBank)> progress;

        /** The export has ended with this result. */
        std::function<void (const ExportResult&)> finished;
    };

    /** Starts writing the bank into location, converted as the options say. Message thread. */
    BackgroundExport (Bank bankToWrite, const juce::File& exportLocation, const ConversionOptions& options,
                      Callbacks callbacksToCall);

    /** Waits for the export to end; nothing more is called back. Message thread. */
    ~BackgroundExport() override;

private:
    void run() override;

    const Bank bank;
    const juce::File location;
    const ConversionOptions conversion;

    /** Held weakly by the messages on their way to the message thread, so that
        those still queued when this object goes are dropped. */
    std::shared_ptr<Callbacks> callbacks;

    JUCE_DECLARE_NON_COPYABLE (BackgroundExport)
};

} // namespace Vesk
