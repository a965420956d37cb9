/*
 * Creates the juce::ThreadPool when the first job arrives and drops it again from a timer. Adding
 * a job restarts that timer; the first tick that finds no job waiting or running ends the threads,
 * and the next job starts new ones.
 */
#include "gui/model/OnDemandThreadPool.h"

namespace Vesk
{

OnDemandThreadPool::OnDemandThreadPool (int threads) : numThreads (threads)
{
}

OnDemandThreadPool::~OnDemandThreadPool()
{
    stopTimer();
    pool.reset();
}

juce::ThreadPool& OnDemandThreadPool::startedPool()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (numThreads);

    // Each job puts the end off again, so that the threads stay through a burst.
    startTimer (lingerMs);
    return *pool;
}

void OnDemandThreadPool::addJob (juce::ThreadPoolJob* job)
{
    startedPool().addJob (job, true);
}

void OnDemandThreadPool::addJob (std::function<void()> job)
{
    startedPool().addJob (std::move (job));
}

void OnDemandThreadPool::removeAllJobs (bool interruptRunningJobs, int timeOutMs, juce::ThreadPool::JobSelector* selector)
{
    if (pool != nullptr)
        pool->removeAllJobs (interruptRunningJobs, timeOutMs, selector);
}

int OnDemandThreadPool::getNumJobs() const
{
    return pool != nullptr ? pool->getNumJobs() : 0;
}

void OnDemandThreadPool::timerCallback()
{
    // The timer repeats until stopped, so a job longer than lingerMs just moves the end to a later
    // tick; resetting the pool now would interrupt it.
    if (getNumJobs() > 0)
        return;

    stopTimer();
    pool.reset();
}

} // namespace Vesk
