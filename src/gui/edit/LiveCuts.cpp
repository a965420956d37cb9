#include "gui/edit/LiveCuts.h"

#include "gui/app/BenchmarkLog.h"

namespace Vesk
{

/** What the search thread shares with the message thread: the finder with its
    analysis, and the last method asked for. */
struct LiveCuts::Search
{
    explicit Search (std::shared_ptr<const LoadedSample> sampleToCut)
        : sample (std::move (sampleToCut)), finder (*sample) {}

    const std::shared_ptr<const LoadedSample> sample;
    CutFinder finder;

    juce::CriticalSection lock;
    std::optional<SliceMethod> wanted;
    int wantedNumber = 0;
};

LiveCuts::LiveCuts (std::shared_ptr<const LoadedSample> sample)
    : search (std::make_shared<Search> (std::move (sample)))
{
}

LiveCuts::~LiveCuts()
{
    thread.removeAllJobs (true, -1);
}

void LiveCuts::find (const SliceMethod& method)
{
    {
        const juce::ScopedLock sl (search->lock);
        search->wanted = method;
        search->wantedNumber = ++asked;
    }

    // One job for each request; a job that finds the request taken by an
    // earlier one has nothing to do.
    thread.addJob ([search = search, owner = juce::WeakReference<LiveCuts> (this)]
    {
        std::optional<SliceMethod> latest;
        int number = 0;

        {
            const juce::ScopedLock sl (search->lock);
            latest = std::exchange (search->wanted, std::nullopt);
            number = search->wantedNumber;
        }

        if (! latest)
            return;

        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        auto found = search->finder.find (*latest);
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - startMs;

        juce::MessageManager::callAsync ([owner, number, tookMs, found = std::move (found)]
        {
            BenchmarkLog::note ("cuts found " + juce::String (tookMs, 1));

            if (owner == nullptr || number < owner->answered)
                return;

            owner->answered = number;

            if (number == owner->asked && owner->onFound != nullptr)
                owner->onFound (found);
        });
    });
}

} // namespace Vesk
