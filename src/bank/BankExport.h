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
        badLocation,    ///< the location may not be written; nothing was touched
        badSampleName,  ///< a slot's name is no legal file name; nothing was touched
        couldNotWrite   ///< some files could not be written; the rest of the bank was
    };

    Status status = Status::ok;

    /** What could not be written, when the status is couldNotWrite. */
    juce::Array<juce::File> failedFiles;

    bool wasOk() const noexcept     { return status == Status::ok; }
};

/** Told, on the exporting thread, each time another loaded slot's sample has
    been converted: how many are done, and how many the bank holds. */
using ExportProgress = std::function<void (int samplesConverted, int samplesInBank)>;

/** Converts a loaded sample into a module sample file at target (see
    writeModuleSample), reading it through a reader of its own, at the gain
    that normalises the mono source the options pick. Returns false when
    nothing usable could be written. Any thread. */
bool writeSampleFile (const LoadedSample& sample, const juce::File& target, const ConversionOptions& options = {});

/** Writes the bank into location: the bank folder "Bank " and the number
    text, in it one channel folder per loaded slot holding its sample, and
    info.txt with the bank name.

    Every sample is converted to a hidden temporary file in the bank folder
    before any channel folder is replaced, so a sample loaded from the very
    bank being written over is read before it goes, and a slot whose sample
    could not be converted keeps its channel folder as it was. Channel folders
    of empty slots are left alone. Temporary files that an export cut off
    midway left in the bank folder are removed.

    The options say how each sample is converted; the dither's noise is
    seeded with the slot's channel number, so that no two slots carry the
    same noise and an export is repeated byte for byte.

    Runs synchronously on the calling thread.
*/
ExportResult exportBank (const Bank& bank, const juce::File& location, const ExportProgress& progress = {},
                         const ConversionOptions& options = {});

} // namespace Vesk
