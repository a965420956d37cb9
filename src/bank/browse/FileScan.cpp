/*
 * Scans a list of files in two passes and reports the results in batches. The first pass keeps a
 * copy of each header's figures, which the second completes by decoding the files that are worth
 * it. Both feed one Reports object, flushed after each pass so that no figures stay behind, even
 * when keepGoing stops the scan.
 */
#include "bank/browse/FileScan.h"

namespace Vesk
{

namespace
{
    constexpr juce::uint32 maxReportAgeMs = 100;

    /** Collects figures and hands them over a report at a time, at most
        maxReportAgeMs after the first of them was found. */
    class Reports
    {
    public:
        explicit Reports (const std::function<void (std::vector<ScannedFile>)>& reportToMake) : report (reportToMake) {}

        void add (ScannedFile file)
        {
            if (pending.empty())
                firstFoundMs = juce::Time::getMillisecondCounter();

            pending.push_back (std::move (file));

            // The unsigned subtraction stays right when the millisecond counter wraps round to
            // zero.
            if ((int) pending.size() >= filesPerScanReport
                || juce::Time::getMillisecondCounter() - firstFoundMs >= maxReportAgeMs)
                flush();
        }

        void flush()
        {
            // The exchange empties pending before the callback runs, and an empty report is not
            // made.
            if (! pending.empty())
                report (std::exchange (pending, {}));
        }

    private:
        // A reference, so the caller's function must outlive this object.
        const std::function<void (std::vector<ScannedFile>)>& report;
        std::vector<ScannedFile> pending;
        juce::uint32 firstFoundMs = 0;
    };

    bool isWorthDecoding (const ScannedFile& scanned, const juce::File& file)
    {
        return ! scanned.refusal.has_value() && file.getSize() <= maxBytesDecodedForPeak;
    }

    void measure (ScannedFile& scanned, const juce::File& file, const std::function<bool()>& keepGoing)
    {
        // A cancelled load sets neither peak nor refusal, so isMeasured stays false and scanFiles
        // does not report the file again.
        const auto loaded = loadSample (file, [&keepGoing] (double) { return keepGoing(); });

        if (loaded.wasOk())
            scanned.peak = loaded.sample->peak;
        else if (loaded.failure.reason != LoadFailure::Reason::cancelled)
            scanned.refusal = loaded.failure.reason;
    }
}

void scanFiles (const juce::Array<juce::File>& files,
                const std::function<void (std::vector<ScannedFile>)>& report,
                const std::function<bool()>& keepGoing)
{
    std::vector<ScannedFile> headers ((size_t) files.size());
    Reports reports (report);

    for (int i = 0; i < files.size() && keepGoing(); ++i)
    {
        auto& scanned = headers[(size_t) i];
        scanned.index = i;
        scanned.header = readSourceHeader (files[i]);
        scanned.refusal = scanned.header.refusal;
        reports.add (scanned);
    }

    // Hands over the last headers now; otherwise they would wait for the first decoded file.
    reports.flush();

    for (int i = 0; i < files.size() && keepGoing(); ++i)
    {
        auto scanned = headers[(size_t) i];

        if (! isWorthDecoding (scanned, files[i]))
            continue;

        measure (scanned, files[i], keepGoing);

        if (scanned.isMeasured())
            reports.add (std::move (scanned));
    }

    reports.flush();
}

} // namespace Vesk
