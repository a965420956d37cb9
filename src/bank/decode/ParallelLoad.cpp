/*
 * Spreads the loading of a list of files over worker threads that draw the next index from a
 * shared counter, while the calling thread sleeps on a condition variable and turns the growing
 * count of finished files into progress calls.
 */
#include "bank/decode/ParallelLoad.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Vesk
{

std::vector<LoadResult> loadSamples (const juce::Array<juce::File>& files, const LoadCountProgress& progress,
                                     DecodedFramesBudget* budget)
{
    const auto numFiles = files.size();
    std::vector<LoadResult> results ((size_t) numFiles);
    std::atomic<int> nextFile { 0 };

    std::mutex mutex;
    std::condition_variable fileLoaded;
    int numLoaded = 0;

    auto loadUntilNoneLeft = [&]
    {
        for (auto index = nextFile++; index < numFiles; index = nextFile++)
        {
            auto result = loadSample (files.getReference (index), {}, budget);

            const std::scoped_lock lock (mutex);
            results[(size_t) index] = std::move (result);
            ++numLoaded;
            fileLoaded.notify_one();
        }
    };

    // hardware_concurrency may give 0, hence the floor of 1; with no files there are no workers
    // and no waiting.
    const auto numWorkers = juce::jmin (numFiles, juce::jmax (1, (int) std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back (loadUntilNoneLeft);

    for (int told = 0; told < numFiles;)
    {
        std::unique_lock lock (mutex);
        fileLoaded.wait (lock, [&] { return numLoaded > told; });
        const auto loadedNow = numLoaded;
        // Released before the progress is told, so that a slow callback does not hold up workers
        // storing their results.
        lock.unlock();

        for (; told < loadedNow; ++told)
            if (progress != nullptr)
                progress (told + 1, numFiles);
    }

    for (auto& worker : workers)
        worker.join();

    return results;
}

} // namespace Vesk
