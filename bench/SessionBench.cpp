// What keeping the work costs: the fingerprint of a large source, cold (its
// pages evicted from the page cache first) and warm,
// and an autosave of a bank of eight sources, split as the window splits it:
// building the session on the message thread, and writing it (fingerprints,
// JSON, fsync and rename) on the autosave thread.
// Usage: tolva_session_bench LARGE_FILE SOURCE... (up to eight sources)
#include "bank/decode/LoadedSample.h"
#include "bank/session/Autosave.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <iostream>
#include <vector>

namespace
{
    template <typename Work>
    double millisecondsOf (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** Asks the system to forget the file's pages, so that the next read comes from the disk. */
    bool evictFromPageCache (const juce::File& file)
    {
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);

        if (descriptor < 0)
            return false;

        const auto evicted = ::fdatasync (descriptor) == 0 && ::posix_fadvise (descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0;
        ::close (descriptor);
        return evicted;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: tolva_session_bench LARGE_FILE SOURCE...\n";
        return 2;
    }

    const juce::File large (juce::String::fromUTF8 (argv[1]));
    const auto gib = (double) large.getSize() / (1024.0 * 1024.0 * 1024.0);
    const auto cold = evictFromPageCache (large);
    const auto first = millisecondsOf ([&] { Vesk::fingerprintOf (large); });
    const auto warm = millisecondsOf ([&] { Vesk::fingerprintOf (large); });
    std::cout << "fingerprint of a " << juce::String (gib, 2) << " GiB file: "
              << (cold ? "cold " : "first (the page cache kept it) ") << juce::String (first, 1)
              << " ms, warm " << juce::String (warm, 2) << " ms\n";

    Vesk::Bank bank;

    for (int i = 2; i < argc && i < 2 + Vesk::ModuleFormat::numChannels; ++i)
    {
        auto loaded = Vesk::loadSample (juce::File (juce::String::fromUTF8 (argv[i])));

        if (! loaded.wasOk())
        {
            std::cerr << "cannot load " << argv[i] << "\n";
            return 1;
        }

        bank.channel (i - 1) = { loaded.sample, "smp" + juce::String (i - 1) };
    }

    const juce::TemporaryFile folder;
    Vesk::RunAutosave autosave (folder.getFile());
    std::array<Vesk::NameSource, Vesk::ModuleFormat::numChannels> names {};
    std::vector<double> building, writing;

    for (int run = 0; run < 50; ++run)
    {
        bank.name = "Bank" + juce::String (run);
        Vesk::Session session;
        building.push_back (millisecondsOf ([&] { session = Vesk::sessionOf (bank, {}, names); }));
        writing.push_back (millisecondsOf ([&] { autosave.write (session, {}); }));
    }

    std::cout << "autosave of a bank of " << (argc - 2) << " sources, median of 50 (one per keystroke at most every "
              << "250 ms):\n"
              << "  message thread (the session built): " << juce::String (median (building), 3) << " ms\n"
              << "  autosave thread (fingerprints, JSON, fsync, rename): " << juce::String (median (writing), 2) << " ms\n";

    autosave.keepAsLastBeforeQuitting();
    folder.getFile().deleteRecursively();
    return 0;
}
