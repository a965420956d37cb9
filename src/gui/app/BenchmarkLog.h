#pragma once

#include <juce_events/juce_events.h>

namespace Vesk
{

/** What the benchmark reads off the running program: asked for by the
    environment variable TOLVA_BENCHMARK_LOG, which names the file to write.

    Each line starts with the milliseconds since the log began. A timer due
    every 10 ms logs each tick that comes late, "<ms> late <how late>", so
    that a stall of the message thread shows; note() logs events,
    "<ms> <event>". Message thread only.
*/
class BenchmarkLog : private juce::Timer
{
public:
    /** The log the environment asks for, or null when it asks for none. */
    static std::unique_ptr<BenchmarkLog> createIfAsked();

    explicit BenchmarkLog (const juce::File& logFile);
    ~BenchmarkLog() override;

    /** Logs an event, when a log is running; otherwise does nothing. */
    static void note (const juce::String& event);

private:
    void timerCallback() override;
    void write (const juce::String& text);

    static constexpr int tickMs = 10;

    juce::FileOutputStream stream;
    const double startMs;
    double lastTickMs;
};

} // namespace Vesk
