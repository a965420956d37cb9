#pragma once

#include "LoadedSample.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace Vesk
{

/** The threads on which the slots' files load: two, so that a long file does
    not hold up a short one dropped after it. Hold it through a
    juce::SharedResourcePointer: it lives while anybody may load, and going,
    it stops the loads still running. */
struct LoadThreads
{
    juce::ThreadPool pool { 2 };
};

/** One file being loaded on a background thread, for the message thread to
    watch and to cancel.

    loadSample runs on a thread shared by all loads (opening, checking and
    scanning the file); the result comes back on the message thread, to the
    callback given to start(), unless the load was cancelled first. The
    callback is never called after cancel(), nor once the owner that holds it
    is gone, so nothing from a stale load can land.
*/
class BackgroundLoad
{
public:
    /** Called on the message thread with the finished load. */
    using Completion = std::function<void (const LoadResult&)>;

    /** Starts loading the file on one of the threads. Message thread. */
    static std::shared_ptr<BackgroundLoad> start (LoadThreads& threads, const juce::File& file, Completion whenDone);

    ~BackgroundLoad();

    /** Stops the load as soon as it can; its result is dropped. Message thread. */
    void cancel() noexcept;

    /** How far the scan has come, 0 to 1. Any thread. */
    double getProgress() const noexcept     { return progress.load(); }

    const juce::File& getFile() const noexcept  { return file; }

    BackgroundLoad (const juce::File& fileToLoad, Completion whenDone);

private:
    class Job;

    const juce::File file;
    Completion completion;
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> cancelled { false };

    void finish (const LoadResult& result);

    JUCE_DECLARE_NON_COPYABLE (BackgroundLoad)
};

} // namespace Vesk
