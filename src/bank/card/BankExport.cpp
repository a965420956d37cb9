#include "bank/card/BankExport.h"

#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankStaging.h"
#include "bank/card/CardFiles.h"
#include "bank/card/DeviceSync.h"
#include "bank/convert/SampleConversion.h"
#include "bank/sample/SampleName.h"

#include <condition_variable>
#include <mutex>

namespace Vesk
{

namespace
{
    /** The hidden files that older versions' exports left in the bank folder
        when cut off: converted samples, and the info file's temporary. */
    const char* const temporaryFilePatterns[] = { ".export *.wav", ".info_temp*.txt" };

    constexpr juce::int64 wavHeaderBytes = 44;

    /** Room for the chunks that carry metadata: bext's fixed fields, smpl,
        cue and LIST headers, beside the text they hold. */
    constexpr juce::int64 metadataChunkBytes = 4096;

    juce::int64 roundedUp (juce::int64 bytes, juce::int64 unit)
    {
        return (bytes + unit - 1) / unit * unit;
    }

    /** At least what the sample's file takes: its frames as 16-bit mono behind
        a WAV header, and every metadata text it carries with room to spare. */
    juce::int64 sampleFileBytesAtMost (const LoadedSample& sample)
    {
        const auto numFrames = sample.framesWritten (sample.lengthInFrames, false);
        auto metadataBytes = metadataChunkBytes;

        for (const auto& key : sample.metadata.getAllKeys())
            metadataBytes += (juce::int64) (key.getNumBytesAsUTF8() + sample.metadata[key].getNumBytesAsUTF8());

        return wavHeaderBytes + numFrames * ModuleFormat::bytesPerFrame + metadataBytes;
    }

    /** Whether what was converted is what the plan writes, with the options' mono source and resampler. */
    bool writesFrom (const std::shared_ptr<const ConvertedMono>& converted, const ConversionPlan& plan, const ConversionOptions& options)
    {
        return converted != nullptr && converted->isMadeAs (options) && converted->covers (plan);
    }

    /** The conversion that covers the plan, kept or made now; null when there is none. */
    using KeptCut = std::function<std::shared_ptr<const ConvertedMono> (const ConversionPlan&)>;

    /** Writes from what covers the plan already: the sample's own conversion,
        or else the kept cut; with neither, it converts the kept mono source,
        or else the source. */
    SampleFileResult writeEditedSample (const LoadedSample& sample, const SampleEdits& edits, const juce::File& target,
                                        const ConversionOptions& options, std::shared_ptr<const DecodedMono> kept,
                                        const KeptCut& keptCut)
    {
        SampleFileResult result;

        if (sample.exportsUnchanged && edits.isIdentity())
        {
            const auto reader = sample.createReader();
            result.written = reader != nullptr && copyModuleFrames (*reader, sample.metadata, target);
            return result;
        }

        const auto conversion = planEditedConversion (sample, edits, options, kept.get());

        if (! conversion)
            return result;

        result.gainLimited = conversion->gainLimited;
        result.plan = conversion->plan;

        auto converted = sample.convertedMono;

        if (! writesFrom (converted, conversion->plan, options) && keptCut != nullptr)
            converted = keptCut (conversion->plan);

        if (writesFrom (converted, conversion->plan, options))
        {
            result.written = writeModuleSample (*converted, conversion->plan, sample.metadata, target, options);
            return result;
        }

        const auto reader = kept != nullptr ? DecodedMono::createReader (std::move (kept)) : sample.createReader();
        result.written = reader != nullptr
                         && writeModuleSample (*reader, sample.sourceRate, conversion->plan, sample.metadata, target, options);
        return result;
    }

    class BankWriter
    {
    public:
        BankWriter (const Bank& bankToWrite, int bankNumber, const juce::File& exportLocation, const ExportProgress& progressToTell,
                    const ConversionOptions& conversionOptions, ExportConcurrency howManyAtOnce)
            : bank (bankToWrite),
              location (exportLocation),
              progress (progressToTell),
              options (conversionOptions),
              concurrency (howManyAtOnce),
              bankFolder (BankLayout::bankFolder (exportLocation, bankNumber)),
              staging (BankStaging::stagingFolderOf (bankFolder))
        {
        }

        ExportResult write()
        {
            if (prepare() && hasRoom() && stage() && swapIn())
                tidyUp();

            if (result.status == ExportResult::Status::ok && ! result.failedFiles.isEmpty())
                result.status = ExportResult::Status::couldNotWrite;

            return result;
        }

    private:
        const Bank& bank;
        const juce::File location;
        const ExportProgress& progress;
        const ConversionOptions& options;
        const ExportConcurrency concurrency;
        const juce::File bankFolder, staging;
        ExportResult result;

        void failed (const juce::File& file)
        {
            result.failedFiles.addIfNotAlreadyThere (file);
        }

        bool succeeded() const
        {
            return result.failedFiles.isEmpty();
        }

        int numLoadedSlots() const
        {
            return (int) std::count_if (bank.slots.begin(), bank.slots.end(),
                                        [] (const BankSlot& slot) { return slot.sample != nullptr; });
        }

        juce::StringArray partsToReplace() const
        {
            juce::StringArray parts;

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                if (bank.channel (channel).sample != nullptr)
                    parts.add (BankLayout::channelFolderName (channel));

            parts.add (BankLayout::infoFileName);
            return parts;
        }

        /** Whether anything is to be written: with no sample loaded and no
            earlier export there is no bank folder to hold the info file. */
        bool hasAnythingToWrite() const
        {
            return numLoadedSlots() > 0 || bankFolder.isDirectory();
        }

        /** Finishes what an earlier export cut off left, and makes sure that
            nothing stands where a new part goes: a plain file where a channel
            folder belongs, or a folder where the info file does, is the user's. */
        bool prepare()
        {
            if (! (location.isDirectory() || location.createDirectory().wasOk()))
                failed (location);
            else if (! finishInterruptedExport (bankFolder))
                failed (staging);

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            {
                const auto folder = BankLayout::channelFolder (bankFolder, channel);

                if (bank.channel (channel).sample != nullptr && folder.exists() && ! folder.isDirectory())
                    failed (targetOf (channel));
            }

            if (BankLayout::infoFile (bankFolder).isDirectory())
                failed (BankLayout::infoFile (bankFolder));

            return succeeded() && hasAnythingToWrite();
        }

        /** At least what the staging folder will take, rounded up to whole
            allocation units: the old bank stays until the new one is in. */
        juce::int64 bytesNeeded (juce::int64 unit) const
        {
            const auto numFolders = numLoadedSlots() + 4; // the bank folder, staging, new, old and the channel folders
            const auto numSmallFiles = 2;                 // info file and journal
            auto bytes = (numFolders + numSmallFiles) * unit;

            for (const auto& slot : bank.slots)
                if (slot.sample != nullptr)
                    bytes += roundedUp (sampleFileBytesAtMost (*slot.sample), unit);

            return bytes;
        }

        /** Whether the card has room for the bank, as far as its file system tells. */
        bool hasRoom()
        {
            const auto space = spaceOnVolume (location);

            if (! space)
                return true;

            const auto needed = bytesNeeded (space->allocationUnit);

            if (space->bytesFree >= needed)
                return true;

            result.status = ExportResult::Status::cardFull;
            result.bytesShort = needed - space->bytesFree;
            return false;
        }

        /** Writes the whole new bank into the staging folder, on the device;
            on failure removes it again, so that the card is as it was. */
        bool stage()
        {
            if (BankStaging::create (bankFolder))
            {
                // Every sample is read before any channel folder goes: a slot may
                // have been loaded from the very bank that is being written over.
                convertLoadedSamples();
                stageInfoFile();
            }
            else
            {
                failed (bankFolder);
            }

            if (succeeded() && syncStagedFolders() && BankStaging::commit (bankFolder, partsToReplace()))
                return true;

            if (succeeded())
                failed (bankFolder);

            BankStaging::remove (bankFolder);
            tellIfTheCardIsFull();
            return false;
        }

        /** A write that failed on a card that has no room left for the bank was
            one that ran out of room, whatever the estimate said before. */
        void tellIfTheCardIsFull()
        {
            if (! hasRoom())
                result.failedFiles.clear();
        }

        juce::File stagedChannelFolder (int channel) const
        {
            return BankStaging::stagedPart (staging, BankLayout::channelFolderName (channel));
        }

        juce::File stagedSampleFile (int channel) const
        {
            return BankLayout::sampleFile (stagedChannelFolder (channel), bank.channel (channel).name);
        }

        void convertLoadedSamples()
        {
            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                if (bank.channel (channel).sample != nullptr && ! stagedChannelFolder (channel).createDirectory().wasOk())
                    failed (targetOf (channel));

            if (! succeeded())
                return;

            const auto converted = convertAll();

            // Failures are listed in channel order, however the conversions finished.
            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            {
                if (bank.channel (channel).sample == nullptr)
                    continue;

                if (! converted[(size_t) channel - 1].written)
                    failed (targetOf (channel));

                if (converted[(size_t) channel - 1].gainLimited)
                    result.channelsWithGainLimited.add (channel);
            }
        }

        /** Converts each loaded slot into the staging folder, as many at once
            as allowed, telling the progress on this thread as they finish. */
        std::array<SampleFileResult, ModuleFormat::numChannels> convertAll()
        {
            std::array<SampleFileResult, ModuleFormat::numChannels> converted {};
            std::mutex mutex;
            std::condition_variable finishedOne;
            auto numFinished = 0;
            const auto numToConvert = numLoadedSlots();

            if (numToConvert == 0)
                return converted;

            {
                // Each file waits for the device on a thread of its own, so
                // that the next conversion has the core meanwhile: a file of a
                // minute takes about as long to reach the device as to convert.
                juce::ThreadPool handingOver (numToConvert);
                juce::ThreadPool pool (numThreadsFor (numToConvert));

                for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                {
                    if (bank.channel (channel).sample == nullptr)
                        continue;

                    pool.addJob ([&, channel]
                    {
                        const auto target = stagedSampleFile (channel);
                        const auto& slot = bank.channel (channel);
                        SampleFileResult written;

                        if (mayTakeExportStep ("stage " + juce::String (channel)))
                            written = writeSampleFile (*slot.sample, slot.edits, target, options.withDitherSeed ((juce::uint32) channel));

                        handingOver.addJob ([&, channel, target, written]() mutable
                        {
                            written.written = written.written && Vesk::syncToDevice (target);
                            const std::lock_guard<std::mutex> lock (mutex);
                            converted[(size_t) channel - 1] = written;
                            ++numFinished;
                            finishedOne.notify_one();
                        });
                    });
                }

                for (auto numTold = 0; numTold < numToConvert; ++numTold)
                {
                    {
                        std::unique_lock<std::mutex> lock (mutex);
                        finishedOne.wait (lock, [&] { return numFinished > numTold; });
                    }

                    if (progress != nullptr)
                        progress (numTold + 1, numToConvert);
                }
            }

            return converted;
        }

        int numThreadsFor (int numToConvert) const
        {
            if (concurrency == ExportConcurrency::one)
                return 1;

            return juce::jlimit (1, numToConvert, juce::SystemStats::getNumCpus());
        }

        juce::File targetOf (int channel) const
        {
            return BankLayout::sampleFile (BankLayout::channelFolder (bankFolder, channel), bank.channel (channel).name);
        }

        void stageInfoFile()
        {
            const auto staged = BankStaging::stagedPart (staging, BankLayout::infoFileName);

            if (! (mayTakeExportStep ("stage info.txt") && BankLayout::writeBankInfo (staged, bank.name)))
                failed (BankLayout::infoFile (bankFolder));
        }

        /** The samples were handed over as they were written; their folders' entries follow. */
        bool syncStagedFolders() const
        {
            auto allSynced = true;

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                if (bank.channel (channel).sample != nullptr)
                    allSynced = Vesk::syncToDevice (stagedChannelFolder (channel)) && allSynced;

            return allSynced;
        }

        /** On failure the journal stays, and whoever next opens or exports the
            bank, or tolva check --fix, finishes the swap. */
        bool swapIn()
        {
            if (BankStaging::swapIn (bankFolder))
                return true;

            failed (bankFolder);
            return false;
        }

        /** Removes what macOS leaves in the bank folder and every channel
            folder, filled or not (the module would take it for samples), and
            what older versions' exports cut off midway left. */
        void tidyUp()
        {
            juce::Array<juce::File> folders { bankFolder };

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                folders.add (BankLayout::channelFolder (bankFolder, channel));

            for (const auto& folder : folders)
            {
                auto removedAny = false;

                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                    if (isLeftOver (file, folder) && file.deleteFile())
                        removedAny = true;

                if (removedAny && ! Vesk::syncToDevice (folder))
                    failed (folder);
            }
        }

        bool isLeftOver (const juce::File& file, const juce::File& folder) const
        {
            if (BankLayout::isJunkForTheModule (file))
                return true;

            return folder == bankFolder
                   && std::any_of (std::begin (temporaryFilePatterns), std::end (temporaryFilePatterns),
                                   [&] (const char* pattern) { return file.getFileName().matchesWildcard (pattern, false); });
        }
    };

    /** The symbolic links of a bank folder: the folder itself, or any inside it. */
    juce::Array<juce::File> linksOf (const juce::File& bankFolder)
    {
        juce::Array<juce::File> links;

        for (const auto& link : CardFiles::linksIn (bankFolder.getFullPathName().toStdString()))
            links.add (link == "." ? bankFolder : bankFolder.getChildFile (CardFiles::shownName (link)));

        return links;
    }
}

bool writeSampleFile (const LoadedSample& sample, const juce::File& target, const ConversionOptions& options)
{
    return writeSampleFile (sample, SampleEdits(), target, options).written;
}


SampleFileResult writeSampleFile (const LoadedSample& sample, const SampleEdits& edits, const juce::File& target,
                                  const ConversionOptions& options)
{
    return writeEditedSample (sample, edits, target, options, nullptr, nullptr);
}

SampleFileResult writeSampleFile (const std::shared_ptr<const LoadedSample>& sample, const SampleEdits& edits,
                                  const juce::File& target, const ConversionOptions& options, DecodedMonoKeeper& keeper)
{
    const auto kept = keeper.monoOf (sample, options.mono);

    return writeEditedSample (*sample, edits, target, options, kept, [&] (const ConversionPlan& plan)
    {
        return kept != nullptr ? keeper.cutOf (kept, plan, options) : nullptr;
    });
}

ExportResult exportBank (const Bank& bank, const juce::File& location, const ExportProgress& progress,
                         const ConversionOptions& options, ExportConcurrency concurrency)
{
    ExportResult result;
    const auto number = parseBankNumber (bank.numberText);
    const auto links = number ? linksOf (BankLayout::bankFolder (location, *number)) : juce::Array<juce::File>();

    if (! number)
        result.status = ExportResult::Status::badBankNumber;
    else if (! location.hasWriteAccess() || isOnReadOnlyVolume (location))
        result.status = ExportResult::Status::badLocation;
    else if (! std::all_of (bank.slots.begin(), bank.slots.end(),
                            [] (const BankSlot& slot) { return isLegalSampleName (slot.name); }))
        result.status = ExportResult::Status::badSampleName;
    else if (! links.isEmpty())
    {
        result.status = ExportResult::Status::linkInBank;
        result.failedFiles = links;
    }
    else
        result = BankWriter (bank, *number, location, progress, options, concurrency).write();

    return result;
}

juce::String describeExportStatus (ExportResult::Status status)
{
    switch (status)
    {
        case ExportResult::Status::ok:              break;
        case ExportResult::Status::badBankNumber:   return "Export fail. Bad bank number";
        case ExportResult::Status::badLocation:     return "Export fail. Bad file path";
        case ExportResult::Status::badSampleName:   return "Export fail. Bad sample name";
        case ExportResult::Status::cardFull:        return "Export fail. Card full";
        case ExportResult::Status::linkInBank:      return "Export fail. Folder is a link";
        case ExportResult::Status::couldNotWrite:   return "Export fail. Could not write";
    }

    return {};
}

juce::String describeExportResult (const ExportResult& result)
{
    const auto description = describeExportStatus (result.status);

    if (result.status != ExportResult::Status::cardFull)
        return description;

    return "Export fail. " + describeCardFull (result.bytesShort);
}

} // namespace Vesk
