/*
 * Exports one bank on a thread of its own and posts progress and result to the message thread as
 * messages that hold the callbacks weakly.
 */
#include "gui/model/BackgroundExport.h"

#include "gui/model/BackgroundPriority.h"

namespace Vesk
{

BackgroundExport::BackgroundExport (Bank bankToWrite, const juce::File& exportLocation, const ConversionOptions& options,
                                    Callbacks callbacksToCall)
    : juce::Thread ("export"),
      bank (std::move (bankToWrite)),
      location (exportLocation),
      conversion (options),
      callbacks (std::make_shared<Callbacks> (std::move (callbacksToCall)))
{
    // Started in the body, once the members that run() reads are constructed.
    startThread();
}

BackgroundExport::~BackgroundExport()
{
    // -1 waits without a time limit, as run() uses the members until it returns. Messages still
    // queued then find the callbacks gone.
    stopThread (-1);
    callbacks.reset();
}

void BackgroundExport::run()
{
    // The conversion threads that the export starts inherit it.
    giveWayToTheWindow();
    const std::weak_ptr<Callbacks> weakCallbacks (callbacks);

    const auto result = exportBank (bank, location, [weakCallbacks] (int converted, int total)
    {
        juce::MessageManager::callAsync ([weakCallbacks, converted, total]
        {
            if (auto c = weakCallbacks.lock())
                c->progress (converted, total);
        });
    }, conversion);

    juce::MessageManager::callAsync ([weakCallbacks, result]
    {
        if (auto c = weakCallbacks.lock())
            c->finished (result);
    });
}

} // namespace Vesk
