#pragma once

#include <juce_events/juce_events.h>

namespace Vesk
{

/** A juce::ThreadPool that exists only while it has work: its threads start
    with the first job and end a moment after the last one has finished, so
    that a window with nothing to load, render or save runs none of them.

    Message thread, except the jobs, which run on the pool's threads.
*/
class OnDemandThreadPool : private juce::Timer
{
public:
    /** How long the threads wait for more work once the last job has
        finished: a burst of jobs, such as a drag's renders, reuses them. */
    static constexpr int lingerMs = 1000;

    explicit OnDemandThreadPool (int numThreads);

    /** Interrupts the jobs still running and waits for them, as
        juce::ThreadPool's destructor does. */
    ~OnDemandThreadPool() override;

    /** Runs a job, which the pool then owns, starting the threads if none run. */
    void addJob (juce::ThreadPoolJob* job);

    /** Runs a function as a job of its own. */
    void addJob (std::function<void()> job);

    /** Removes the jobs that the selector picks (all without one), as
        juce::ThreadPool::removeAllJobs does. */
    void removeAllJobs (bool interruptRunningJobs, int timeOutMs, juce::ThreadPool::JobSelector* selector = nullptr);

    /** The jobs waiting or running. */
    int getNumJobs() const;

    /** Whether the threads run now. */
    bool hasThreads() const noexcept    { return pool != nullptr; }

private:
    const int numThreads;
    std::unique_ptr<juce::ThreadPool> pool;

    /** Ends the threads once nothing has been asked of them for a while. */
    void timerCallback() override;

    juce::ThreadPool& startedPool();

    JUCE_DECLARE_NON_COPYABLE (OnDemandThreadPool)
};

} // namespace Vesk
