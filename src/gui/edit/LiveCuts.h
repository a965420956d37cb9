#pragma once

#include "bank/slice/CutFinder.h"
#include "gui/model/OnDemandThreadPool.h"

namespace Vesk
{

/** Finds a sample's cuts on a thread of its own, which exists only while it
    works, as the slicing settings change: the onsets are analysed once, and
    settings that change faster than cuts are found are skipped but for the
    last, so what is shown always catches up with the last change.

    Message thread, except the finding.
*/
class LiveCuts
{
public:
    explicit LiveCuts (std::shared_ptr<const LoadedSample> sample);

    /** Waits for a search under way, whose cuts are then never handed over. */
    ~LiveCuts();

    /** Finds the cuts by the method, in place of any earlier request not yet answered. */
    void find (const SliceMethod& method);

    /** Whether cuts asked for have not yet been handed over. */
    bool isFinding() const noexcept                         { return answered < asked; }

    /** Called on the message thread with the cuts of the last method asked for. */
    std::function<void (const FoundCuts&)> onFound;

private:
    struct Search;

    const std::shared_ptr<Search> search;
    OnDemandThreadPool thread { 1 };
    int asked = 0, answered = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LiveCuts)
    JUCE_DECLARE_NON_COPYABLE (LiveCuts)
};

} // namespace Vesk
