#pragma once

#include "bank/decode/LoadedSample.h"
#include "gui/model/BackgroundPriority.h"
#include "gui/model/OnDemandThreadPool.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace Vesk
{

/** The threads on which files load for the window: two, so that a long file
    does not hold up a short one dropped after it, and none while nothing
    loads. Hold it through a juce::SharedResourcePointer: it lives while
    anybody may load, and going, it stops the loads still running. */
struct LoadThreads
{
    OnDemandThreadPool pool { 2 };
};

/** Loading work (opening, checking and scanning files) done on one of the
    load threads, for the message thread to watch and to cancel.

    The result comes back on the message thread, to the completion given to
    start(), unless the task was cancelled first. The completion is never
    called after cancel(), nor once every owner has let the task go, so
    nothing from a stale load can land.
*/
template <typename Result>
class BackgroundTask
{
public:
    /** The work: told how far it has come, it returns false once it should stop. */
    using Work = std::function<Result (const LoadProgress&)>;

    /** Called on the message thread with the work's result. */
    using Completion = std::function<void (const Result&)>;

    /** Starts the work on one of the threads. Message thread. */
    static std::shared_ptr<BackgroundTask> start (LoadThreads& threads, Work work, Completion whenDone)
    {
        auto task = std::make_shared<BackgroundTask> (std::move (whenDone));
        threads.pool.addJob (new Job (task, std::move (work)));
        return task;
    }

    explicit BackgroundTask (Completion whenDone) : completion (std::move (whenDone)) {}

    /** Stops the work as soon as it can; its result is dropped. Message thread. */
    void cancel() noexcept
    {
        cancelled = true;
        completion = nullptr;
    }

    /** How far the work has come, 0 to 1. Any thread. */
    double getProgress() const noexcept     { return progress.load(); }

private:
    class Job final : public juce::ThreadPoolJob
    {
    public:
        Job (std::shared_ptr<BackgroundTask> taskToRun, Work workToDo)
            : juce::ThreadPoolJob ("load"), task (std::move (taskToRun)), work (std::move (workToDo))
        {
        }

        JobStatus runJob() override
        {
            giveWayToTheWindow();
            auto result = work ([this] (double fractionDone)
            {
                task->progress = fractionDone;
                return ! (task->cancelled || shouldExit());
            });

            // The task is only held weakly from here: when its owners let it
            // go, nobody waits for the result.
            juce::MessageManager::callAsync ([weakTask = std::weak_ptr<BackgroundTask> (task), result = std::move (result)]
            {
                if (auto finished = weakTask.lock())
                    finished->finish (result);
            });

            task.reset();
            return jobHasFinished;
        }

    private:
        std::shared_ptr<BackgroundTask> task;
        Work work;
    };

    Completion completion;
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> cancelled { false };

    void finish (const Result& result)
    {
        if (auto whenDone = std::exchange (completion, nullptr))
            whenDone (result);
    }

    JUCE_DECLARE_NON_COPYABLE (BackgroundTask)
};

/** One file being loaded in the background. */
using BackgroundLoad = BackgroundTask<LoadResult>;

/** Starts loading a file on one of the threads. Message thread. */
inline std::shared_ptr<BackgroundLoad> startLoading (LoadThreads& threads, const juce::File& file,
                                                     BackgroundLoad::Completion whenDone)
{
    return BackgroundLoad::start (threads, [file] (const LoadProgress& progress) { return loadSample (file, progress); },
                                  std::move (whenDone));
}

} // namespace Vesk
