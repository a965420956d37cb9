// Measures slicing by onsets through the bank core.
// Usage:
//   tolva_slice_bench speed FILE
//       loads FILE as tolva export does (its frames kept), then prints the
//       milliseconds of the analysis with the first picking, and of picking
//       again after a change of the sensitivity (median of 5 each), wall
//       time and the thread's CPU time
//   tolva_slice_bench accuracy
//       the test loops at the default settings: hits found, missed and
//       extra, and where the cuts fall before the hits
//   tolva_slice_bench noise MINUTES | clicks HOURS
//       a generated 44.1 kHz mono source (noise at full sensitivity and no gap,
//       or a click every half second at the defaults): cuts, seconds, peak memory
// Run by bench/slice.sh.

#include "bank/decode/LoadedSample.h"
#include "bank/slice/Onsets.h"

#include "DrumLoops.h"
#include "SyntheticReader.h"

#include <chrono>
#include <ctime>
#include <iostream>

#include <sys/resource.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** The CPU time of this thread: on a machine that others share, what the
        work costs, where the wall time says how busy the machine was too. */
    double cpuMilliseconds()
    {
        timespec time {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
        return (double) time.tv_sec * 1000.0 + (double) time.tv_nsec / 1.0e6;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    long peakKib()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    int speed (const juce::String& path)
    {
        auto budget = Vesk::DecodedFramesBudget::forExport();
        const auto loaded = Vesk::loadSample (juce::File::getCurrentWorkingDirectory().getChildFile (path), {}, &budget);

        if (! loaded.wasOk())
        {
            std::cerr << "cannot load " << path << "\n";
            return 1;
        }

        const auto& sample = *loaded.sample;
        const auto reader = sample.createReader();
        std::vector<double> analysing, analysingCpu, repicking, repickingCpu;
        size_t cuts = 0;

        for (int run = 0; run < 5; ++run)
        {
            const auto start = Clock::now();
            const auto startCpu = cpuMilliseconds();
            const auto analysis = Vesk::analyseOnsets (*reader, sample.lengthInFrames);
            cuts = Vesk::findOnsetCuts (*analysis, *reader, {})->size();
            analysing.push_back (millisecondsSince (start));
            analysingCpu.push_back (cpuMilliseconds() - startCpu);

            const auto again = Clock::now();
            const auto againCpu = cpuMilliseconds();
            Vesk::findOnsetCuts (*analysis, *reader, { 0.3 + 0.1 * run, 50.0 });
            repicking.push_back (millisecondsSince (again));
            repickingCpu.push_back (cpuMilliseconds() - againCpu);
        }

        std::cout << "frames " << sample.lengthInFrames << " at " << sample.sourceRate << " Hz, " << sample.numChannels
                  << " channels, frames kept in memory: " << (sample.decodedFrames != nullptr ? "yes" : "no") << "\n"
                  << "cuts at sensitivity 0.5: " << cuts << "\n"
                  << "analysis and first picking: " << median (analysing) << " ms (CPU " << median (analysingCpu) << " ms)\n"
                  << "picking again after a change of sensitivity: " << median (repicking) << " ms (CPU "
                  << median (repickingCpu) << " ms)\n";
        return 0;
    }

    int accuracy()
    {
        int found = 0, missed = 0, extra = 0, after = 0;
        juce::StringArray missedHits;
        double worstBeforeMs = 0.0, sumBeforeMs = 0.0;

        for (const auto& loop : DrumLoops::testLoops())
        {
            const auto audio = DrumLoops::render (loop);
            juce::MemoryBlock bytes;
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false),
                                                                                      loop.rate, 2, 24, {}, 0));
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
            const auto analysis = Vesk::analyseOnsets (*reader, reader->lengthInSamples);
            const auto cuts = Vesk::findOnsetCuts (*analysis, *reader, {}).value();

            // Each hit takes the last cut at or before it within 10 ms, if any.
            std::vector<bool> used (cuts.size());

            for (const auto seconds : loop.expectedCutsAt)
            {
                const auto hit = (juce::int64) std::llround (seconds * loop.rate);
                auto match = -1;

                for (size_t i = 0; i < cuts.size(); ++i)
                    if (std::abs ((double) (cuts[i] - hit)) <= 0.010 * loop.rate)
                        match = (int) i;

                if (match < 0)
                {
                    ++missed;
                    missedHits.add (juce::String (seconds) + " s of '" + loop.name + "'");
                    continue;
                }

                used[(size_t) match] = true;
                ++found;
                const auto beforeMs = (double) (hit - cuts[(size_t) match]) * 1000.0 / loop.rate;
                after += beforeMs < 0.0 ? 1 : 0;
                worstBeforeMs = juce::jmax (worstBeforeMs, beforeMs);
                sumBeforeMs += beforeMs;
            }

            extra += (int) std::count (used.begin(), used.end(), false);
        }

        std::cout << found << " hits found, " << missed << " missed, " << extra << " extra cuts, "
                  << after << " cuts after their hit; cuts before the hit: mean "
                  << (found > 0 ? sumBeforeMs / found : 0.0) << " ms, worst " << worstBeforeMs << " ms\n";

        if (! missedHits.isEmpty())
            std::cout << "  missed: " << missedHits.joinIntoString ("; ") << "\n";
        return 0;
    }

    int generated (const juce::String& kind, double amount)
    {
        constexpr double rate = 44100.0;
        const auto isNoise = kind == "noise";
        const auto frames = (juce::int64) (amount * (isNoise ? 60.0 : 3600.0) * rate);
        constexpr auto halfSecond = (juce::int64) (rate / 2);

        SyntheticReader reader (frames, rate, [isNoise] (juce::int64 frame)
        {
            if (isNoise)
                return (float) ((juce::uint32) (frame * 2654435761u) % 65536u) / 32768.0f - 1.0f;

            const auto t = (double) (frame % halfSecond) / 44100.0;
            return (float) (std::sin (2.0 * DrumLoops::pi * 1000.0 * t) * std::exp (-t / 0.02));
        });

        const auto start = Clock::now();
        const auto analysis = Vesk::analyseOnsets (reader, frames);
        const auto settings = isNoise ? Vesk::OnsetSettings { 1.0, 0.0 } : Vesk::OnsetSettings {};
        const auto cuts = Vesk::findOnsetCuts (*analysis, reader, settings);
        const auto milliseconds = millisecondsSince (start);

        std::cout << kind << ", " << frames << " frames: " << cuts->size() << " cuts in " << milliseconds / 1000.0
                  << " s; detection function " << analysis->detection.size() * sizeof (float) / 1024 << " KiB, cuts "
                  << cuts->size() * sizeof (juce::int64) / 1024 << " KiB; peak memory " << peakKib() << " KiB\n";
        return 0;
    }
}

int main (int argc, char* argv[])
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    const juce::String value = argc > 2 ? argv[2] : "";

    if (mode == "speed" && value.isNotEmpty())
        return speed (value);

    if (mode == "accuracy")
        return accuracy();

    if ((mode == "noise" || mode == "clicks") && value.getDoubleValue() > 0.0)
        return generated (mode, value.getDoubleValue());

    std::cerr << "usage: tolva_slice_bench speed FILE | accuracy | noise MINUTES | clicks HOURS\n";
    return 2;
}
