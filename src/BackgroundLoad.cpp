/*
 * Decodes a file on a pool thread and hands the result to its completion on the message thread,
 * provided the caller still holds the load and hasn't cancelled it.
 */
#include "BackgroundLoad.h"

namespace Vesk
{

class BackgroundLoad::Job final : public juce::ThreadPoolJob
{
public:
    // The base is initialised before the member, so the name is read before loadToRun is moved
    // from.
    explicit Job (std::shared_ptr<BackgroundLoad> loadToRun)
        : juce::ThreadPoolJob ("load " + loadToRun->getFile().getFileName()), load (std::move (loadToRun))
    {
    }

    JobStatus runJob() override
    {
        auto result = loadSample (load->file, [this] (double fractionDone)
        {
            load->progress = fractionDone;
            return ! (load->cancelled || shouldExit());
        });

        // The load is only held weakly from here: when its owner dropped it,
        // nobody waits for the result.
        juce::MessageManager::callAsync ([weakLoad = std::weak_ptr<BackgroundLoad> (load), result = std::move (result)]
        {
            if (auto finished = weakLoad.lock())
                finished->finish (result);
        });

        // Until this reset the job itself keeps the load alive, so the posted weak pointer could
        // still lock after the owner let go.
        load.reset();
        return jobHasFinished;
    }

private:
    std::shared_ptr<BackgroundLoad> load;
};

BackgroundLoad::BackgroundLoad (const juce::File& fileToLoad, Completion whenDone)
    : file (fileToLoad), completion (std::move (whenDone))
{
}

BackgroundLoad::~BackgroundLoad() = default;

std::shared_ptr<BackgroundLoad> BackgroundLoad::start (LoadThreads& threads, const juce::File& file, Completion whenDone)
{
    auto load = std::make_shared<BackgroundLoad> (file, std::move (whenDone));
    threads.pool.addJob (new Job (load), true);
    return load;
}

void BackgroundLoad::cancel() noexcept
{
    // The flag makes the next progress callback return false; clearing the completion also
    // silences a result already posted.
    cancelled = true;
    completion = nullptr;
}

void BackgroundLoad::finish (const LoadResult& result)
{
    // Emptied before the call, so the completion runs at most once.
    if (auto whenDone = std::exchange (completion, nullptr))
        whenDone (result);
}

} // namespace Vesk
