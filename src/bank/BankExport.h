#pragma once

#include "Bank.h"

namespace Vesk
{

/** How an export ended. */
struct ExportResult
{
    enum class Status
    {
        ok,
        badBankNumber,  ///< the number text names no bank the module reads; nothing was touched
        badLocation,    ///< the location may not be written; nothing was touched
        badSampleName,  ///< a slot's name is no legal file name; nothing was touched
        couldNotWrite   ///< some files could not be written; the rest of the bank was
    };

    Status status = Status::ok;

    /** What could not be written, when the status is couldNotWrite. */
    juce::Array<juce::File> failedFiles;

    bool wasOk() const noexcept     { return status == Status::ok; }
};

/** How many samples an export converts at the same time. */
enum class ExportConcurrency
{
    onePerCore,     ///< as many as the machine has cores, each on a thread of its own
    one             ///< one after the other, on a single thread
};

/** Told, on the exporting thread, each time another loaded slot's sample has
    been converted: how many are done, and how many the bank holds. */
using ExportProgress = std::function<void (int samplesConverted, int samplesInBank)>;

/** Writes a loaded sample as a module sample file at target, reading it
    through a reader of its own: converted (see writeModuleSample) at the gain
    that normalises the mono source the options pick, or its frames unchanged
    when the sample exportsUnchanged (see copyModuleFrames). Returns false
    when nothing usable could be written. Any thread. */
bool writeSampleFile (const LoadedSample& sample, const juce::File& target, const ConversionOptions& options = {});

/** Writes the bank into location: the bank folder of the number that the
    bank's number text names (see parseBankNumber: "07" writes "Bank 7"), in
    it one channel folder per loaded slot holding its sample, and info.txt
    with the bank name. A number text that names no bank writes nothing.

    The samples are converted in parallel, each to a hidden temporary file in
    the bank folder, before any channel folder is replaced, so a sample loaded from the very
    bank being written over is read before it goes, and a slot whose sample
    could not be converted keeps its channel folder as it was. Channel folders
    of empty slots are left alone, but for the files that macOS leaves there
    (see BankLayout::isJunkForTheModule), which are removed from the bank
    folder and every channel folder. Temporary files that an export cut off
    midway left in the bank folder are removed.

    Every file written and folder changed is on the device when it returns:
    a card pulled right afterwards holds the whole bank. A file or folder that
    the device failed to take counts as one that could not be written.

    The options say how each sample is converted; the dither's noise is
    seeded with the slot's channel number, so that no two slots carry the
    same noise and an export is repeated byte for byte.

    Returns when the whole bank is written; the calling thread waits for the
    conversions and tells their progress. Whatever the concurrency, every file
    comes out the same.
*/
ExportResult exportBank (const Bank& bank, const juce::File& location, const ExportProgress& progress = {},
                         const ConversionOptions& options = {},
                         ExportConcurrency concurrency = ExportConcurrency::onePerCore);

/** How an export ended, in the words the window's status line shows, e.g.
    "Export fail. Bad file path"; empty when it went well. */
juce::String describeExportStatus (ExportResult::Status status);

} // namespace Vesk
