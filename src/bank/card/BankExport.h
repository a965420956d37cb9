#pragma once

#include "bank/sample/Bank.h"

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
        linkInBank,     ///< the bank folder is a symbolic link or holds one (see failedFiles); nothing was touched
        cardFull,       ///< the bank does not fit on the card; the bank is as it was
        couldNotWrite   ///< some files could not be written; the bank is as it was, or see failedFiles
    };

    Status status = Status::ok;

    /** The links, when the status is linkInBank. What could not be written,
        when the status is couldNotWrite: the bank's
        own paths of the files that failed, or the bank folder when the new
        bank could not be swapped in (an interrupted export that the next
        export, opening the bank or tolva check --fix finishes). */
    juce::Array<juce::File> failedFiles;

    /** How much more room the bank needs, when the status is cardFull. */
    juce::int64 bytesShort = 0;

    /** The channels, in order, whose edits asked for a gain that would have
        carried the peak past full scale: they were written at the largest
        gain that does not. */
    juce::Array<int> channelsWithGainLimited;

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

/** How writing an edited sample went. */
struct SampleFileResult
{
    bool written = false;

    /** The edits' gain was lowered so that the peak stays within full scale. */
    bool gainLimited = false;

    /** The conversion that was written; none for frames copied unchanged. */
    std::optional<ConversionPlan> plan;
};

/** Writes a loaded sample with its edits (see SampleEdits and
    planEditedConversion). Without edits it writes what writeSampleFile
    writes; with any, a sample that exportsUnchanged is converted too. */
SampleFileResult writeSampleFile (const LoadedSample& sample, const SampleEdits& edits, const juce::File& target,
                                  const ConversionOptions& options = {});

/** The same, taking the sample's mono source and the cut resampled from it
    from the keeper (see DecodedMonoKeeper) instead of decoding and
    resampling the source again: the same bytes. What an edit view calls at
    each change. */
SampleFileResult writeSampleFile (const std::shared_ptr<const LoadedSample>& sample, const SampleEdits& edits,
                                  const juce::File& target, const ConversionOptions& options, DecodedMonoKeeper& keeper);

/** Writes the bank into location: the bank folder of the number that the
    bank's number text names (see parseBankNumber: "07" writes "Bank 7"), in
    it one channel folder per loaded slot holding its sample, and info.txt
    with the bank name. A number text that names no bank writes nothing.

    The card holds the whole new bank or the old one, never a mix (see
    BankStaging): the samples are converted in parallel into a hidden staging
    folder beside the bank folder, with the info file; only once all of it is
    on the device are the new channel folders and info file swapped in, and
    the old ones removed. Anything that fails before the swap (a full card, a
    read-only or pulled card, a file that cannot be written) leaves the bank
    byte for byte as it was, and nothing of the new one. A sample loaded from
    the very bank being written over is read before its file goes.

    A bank folder that is a symbolic link, or holds one, is not written:
    the export would change the files at the link's target.

    Where the file system tells its free space, a bank that would not fit
    (estimated on the safe side) is refused before anything is written. An
    export cut off earlier beside the same bank is finished first.

    Channel folders of empty slots are left alone, but for the files that
    macOS leaves there (see BankLayout::isJunkForTheModule), which are removed
    from the bank folder and every channel folder once the new bank is in,
    with the temporary files of older versions' exports cut off midway.

    Every file written and folder changed is on the device when it returns:
    a card pulled right afterwards holds the whole bank. A file or folder that
    the device failed to take counts as one that could not be written.

    Each slot's sample is written with the slot's edits; the result names the
    channels whose gain was limited. The options say how each sample is
    converted; the dither's noise is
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

/** As describeExportStatus, with how much room a full card lacks:
    "Export fail. Card full: 12 MB more needed" (MB of 1000000 bytes, rounded up). */
juce::String describeExportResult (const ExportResult& result);

} // namespace Vesk
