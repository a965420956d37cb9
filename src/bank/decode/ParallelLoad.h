#pragma once

#include "bank/decode/LoadedSample.h"

#include <vector>

namespace Vesk
{

/** Told, on the calling thread, each time another file has been loaded. */
using LoadCountProgress = std::function<void (int filesLoaded, int filesToLoad)>;

/** Loads the files as loadSample does, several at once, one worker thread per
    core, every load keeping its decoded frames out of the one budget, if any.
    The results come in the order of the files, a file named twice loaded
    twice. Returns when every file is done; the calling thread waits and
    tells the progress. */
std::vector<LoadResult> loadSamples (const juce::Array<juce::File>& files, const LoadCountProgress& progress = {},
                                     DecodedFramesBudget* budget = nullptr);

} // namespace Vesk
