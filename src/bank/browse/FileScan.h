#pragma once

#include "bank/decode/LoadedSample.h"

#include <vector>

namespace Vesk
{

/** What a browser shows of one file of a list: its header's figures at once,
    then its peak once the file has been decoded. */
struct ScannedFile
{
    int index = 0;                  ///< in the list that was scanned
    SourceHeader header;

    /** As loading measures it (LoadedSample::peak); none until measured. */
    std::optional<float> peak;

    /** Why the file cannot be loaded: its header's refusal, or what decoding found. */
    std::optional<LoadFailure::Reason> refusal;

    bool isMeasured() const noexcept    { return peak.has_value() || refusal.has_value(); }
};

/** The files that scanFiles decodes for their peak: those up to this size,
    so that a folder of long recordings is not read whole. */
constexpr juce::int64 maxBytesDecodedForPeak = 64 * 1024 * 1024;

/** How many files' figures scanFiles hands over at once. */
constexpr int filesPerScanReport = 200;

/** Reads the figures of the files in two passes: every header first (quick:
    the names' columns fill at once), then each file of at most
    maxBytesDecodedForPeak decoded for its peak, one file at a time. Each pass
    hands its figures over in reports of at most filesPerScanReport files and
    at most a tenth of a second, in list order; a file decoded is reported
    again with its peak or its refusal. Memory is one header per file, one
    report and one decoder.

    Stops between files once keepGoing returns false. On the calling thread,
    which the reports are made on too. */
void scanFiles (const juce::Array<juce::File>& files,
                const std::function<void (std::vector<ScannedFile>)>& report,
                const std::function<bool()>& keepGoing);

} // namespace Vesk
