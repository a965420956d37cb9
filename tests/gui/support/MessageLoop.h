#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace TestFixtures
{
    /** Runs the message loop until the condition holds or the time is up; returns the condition. */
    bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 3000);
}
