#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestFixtures
{
    /** Runs the message loop until the condition holds or the time is up; returns the condition. */
    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

    /** Runs the message loop until every message posted before the call has
        been delivered (bounded): what a test waits for when it checks that
        something did not arrive. Returns whether they were. */
    bool deliverPostedMessages (int timeoutMs = 10000);
}
