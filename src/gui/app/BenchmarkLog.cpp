/*
 * Writes a timestamped event log and finds stalls of the message thread by measuring how late its
 * own timer ticks. The constructor publishes the log through runningLog, which is how the static
 * note reaches it until the destructor clears the pointer.
 */
#include "gui/app/BenchmarkLog.h"

namespace Vesk
{

namespace
{
    BenchmarkLog* runningLog = nullptr;

    /** How late a tick may come before it counts as a stall worth logging. */
    constexpr double lateAfterMs = 5.0;
}

std::unique_ptr<BenchmarkLog> BenchmarkLog::createIfAsked()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TOLVA_BENCHMARK_LOG", {});

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return std::make_unique<BenchmarkLog> (juce::File (path));
}

BenchmarkLog::BenchmarkLog (const juce::File& logFile)
    : stream (logFile),
      startMs (juce::Time::getMillisecondCounterHiRes()),
      lastTickMs (startMs)
{
    // FileOutputStream opens an existing file at its end, so the previous run's lines are cut off
    // here.
    stream.setPosition (0);
    stream.truncate();
    runningLog = this;
    startTimer (tickMs);
}

BenchmarkLog::~BenchmarkLog()
{
    runningLog = nullptr;
}

void BenchmarkLog::note (const juce::String& event)
{
    if (runningLog != nullptr)
        runningLog->write (event);
}

void BenchmarkLog::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Measured from the previous tick, so a stall is not counted again: ticks at 100, 127 and 137
    // ms are 17 and then 0 ms late.
    const auto lateness = now - lastTickMs - tickMs;
    lastTickMs = now;

    if (lateness > lateAfterMs)
        write ("late " + juce::String (lateness, 1));
}

void BenchmarkLog::write (const juce::String& text)
{
    stream << juce::String (juce::Time::getMillisecondCounterHiRes() - startMs, 1) << " " << text << "\n";
    stream.flush();
}

} // namespace Vesk
