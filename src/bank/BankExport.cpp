#include "BankExport.h"

#include "BankLayout.h"
#include "BankNumber.h"
#include "DeviceSync.h"
#include "SampleConversion.h"
#include "SampleName.h"

#include <condition_variable>
#include <mutex>

namespace Vesk
{

namespace
{
    /** The hidden files an export writes before moving them into place: its
        converted samples, and the info file's temporary from replaceWithText. */
    const char* const temporaryFilePatterns[] = { ".export *.wav", ".info_temp*.txt" };

    /** Each loaded slot's sample, converted into a temporary file that is
        deleted unless moved into place. */
    using ConvertedSamples = std::array<std::unique_ptr<juce::TemporaryFile>, ModuleFormat::numChannels>;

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
              bankFolder (BankLayout::bankFolder (exportLocation, bankNumber))
        {
        }

        ExportResult write()
        {
            if (! (location.isDirectory() || location.createDirectory().wasOk()))
                failed (location);

            removeLeftoverTemporaries();
            removeJunk();

            // Every sample is read before any channel folder goes: a slot may
            // have been loaded from the very bank that is being written over.
            ConvertedSamples converted;
            convertLoadedSamples (converted);
            replaceChannelFolders (converted);
            writeInfoFile();
            syncToDevice();

            if (! result.failedFiles.isEmpty())
                result.status = ExportResult::Status::couldNotWrite;

            return result;
        }

    private:
        const Bank& bank;
        const juce::File location;
        const ExportProgress& progress;
        const ConversionOptions& options;
        const ExportConcurrency concurrency;
        const juce::File bankFolder;
        ExportResult result;

        /** Every file written and folder changed, to be handed to the device. */
        juce::Array<juce::File> changed;

        void failed (const juce::File& file)
        {
            result.failedFiles.addIfNotAlreadyThere (file);
        }

        void markChanged (std::initializer_list<juce::File> filesAndFolders)
        {
            for (const auto& f : filesAndFolders)
                changed.addIfNotAlreadyThere (f);
        }

        void remove (const juce::File& file)
        {
            if (file.deleteFile())
                markChanged ({ file.getParentDirectory() });
        }

        int numLoadedSlots() const
        {
            return (int) std::count_if (bank.slots.begin(), bank.slots.end(),
                                        [] (const BankSlot& slot) { return slot.sample != nullptr; });
        }

        void removeLeftoverTemporaries()
        {
            if (! bankFolder.isDirectory())
                return;

            for (const auto* pattern : temporaryFilePatterns)
                for (const auto& leftover : bankFolder.findChildFiles (juce::File::findFiles, false, pattern))
                    remove (leftover);
        }

        /** Removes what macOS leaves in the bank folder and every channel
            folder, filled or not: the module would take it for samples. */
        void removeJunk()
        {
            juce::Array<juce::File> folders { bankFolder };

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                folders.add (BankLayout::channelFolder (bankFolder, channel));

            for (const auto& folder : folders)
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                    if (BankLayout::isJunkForTheModule (file))
                        remove (file);
        }

        void convertLoadedSamples (ConvertedSamples& converted)
        {
            // The temporary files live in the bank folder, beside their targets
            // but outside the channel folders that are about to be replaced.
            ConvertedSamples temporaries;

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
                if (const auto& slot = bank.channel (channel); slot.sample != nullptr)
                    temporaries[(size_t) channel - 1] = std::make_unique<juce::TemporaryFile> (
                        targetOf (channel), bankFolder.getNonexistentChildFile (".export " + juce::String (channel), ".wav", false));

            if (numLoadedSlots() > 0 && ! bankFolder.createDirectory().wasOk())
                failed (bankFolder);

            const auto succeeded = convertAll (temporaries);

            // Failures are listed in channel order, however the conversions finished.
            for (size_t i = 0; i < temporaries.size(); ++i)
            {
                if (temporaries[i] == nullptr)
                    continue;

                if (succeeded[i])
                    converted[i] = std::move (temporaries[i]);
                else
                    failed (temporaries[i]->getTargetFile());
            }
        }

        /** Converts each slot into its temporary file, as many at once as
            allowed, telling the progress on this thread as they finish. */
        std::array<bool, ModuleFormat::numChannels> convertAll (const ConvertedSamples& temporaries)
        {
            std::array<bool, ModuleFormat::numChannels> succeeded {};
            std::mutex mutex;
            std::condition_variable finishedOne;
            auto numFinished = 0;
            const auto numToConvert = numLoadedSlots();

            if (numToConvert == 0)
                return succeeded;

            {
                juce::ThreadPool pool (numThreadsFor (numToConvert));

                for (size_t i = 0; i < temporaries.size(); ++i)
                {
                    if (temporaries[i] == nullptr)
                        continue;

                    pool.addJob ([&, i]
                    {
                        const auto channel = (juce::uint32) i + 1;
                        const auto& converted = temporaries[i]->getFile();

                        // Each conversion hands its data to the device on its own thread;
                        // moved into place, the file then has nothing left to flush.
                        const auto ok = writeSampleFile (*bank.slots[i].sample, converted, options.withDitherSeed (channel))
                                        && Vesk::syncToDevice (converted);
                        const std::lock_guard<std::mutex> lock (mutex);
                        succeeded[i] = ok;
                        ++numFinished;
                        finishedOne.notify_one();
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

            return succeeded;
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

        void replaceChannelFolders (ConvertedSamples& converted)
        {
            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            {
                auto& temporary = converted[(size_t) channel - 1];

                // A slot that could not be converted keeps what an earlier export left.
                if (temporary == nullptr)
                    continue;

                const auto channelFolder = BankLayout::channelFolder (bankFolder, channel);

                if (channelFolder.isDirectory() && ! channelFolder.deleteRecursively())
                    failed (channelFolder);

                channelFolder.createDirectory();

                if (temporary->overwriteTargetFileWithTemporary())
                    markChanged ({ temporary->getTargetFile(), channelFolder, bankFolder });
                else
                    failed (temporary->getTargetFile());
            }
        }

        void writeInfoFile()
        {
            const auto info = BankLayout::infoFile (bankFolder);

            // With no sample loaded and no earlier export there is no bank
            // folder to hold the info file; nothing was meant to be written then.
            if (BankLayout::writeBankInfo (info, bank.name))
                markChanged ({ info, bankFolder, location });
            else if (bankFolder.isDirectory())
                failed (info);
        }

        /** Blocks until the device holds every file written and every folder
            changed: a card pulled once the export is over has the whole bank. */
        void syncToDevice()
        {
            for (const auto& fileOrFolder : changed)
                if (fileOrFolder.exists() && ! Vesk::syncToDevice (fileOrFolder))
                    failed (fileOrFolder);
        }
    };
}

bool writeSampleFile (const LoadedSample& sample, const juce::File& target, const ConversionOptions& options)
{
    const auto reader = sample.createReader();

    if (reader == nullptr)
        return false;

    if (sample.exportsUnchanged)
        return copyModuleFrames (*reader, sample.metadata, target);

    return writeModuleSample (*reader, sample.sourceRate, sample.gainFor (options.mono), sample.metadata, target, options);
}

ExportResult exportBank (const Bank& bank, const juce::File& location, const ExportProgress& progress,
                         const ConversionOptions& options, ExportConcurrency concurrency)
{
    ExportResult result;
    const auto number = parseBankNumber (bank.numberText);

    if (! number)
        result.status = ExportResult::Status::badBankNumber;
    else if (! location.hasWriteAccess())
        result.status = ExportResult::Status::badLocation;
    else if (! std::all_of (bank.slots.begin(), bank.slots.end(),
                            [] (const BankSlot& slot) { return isLegalSampleName (slot.name); }))
        result.status = ExportResult::Status::badSampleName;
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
        case ExportResult::Status::couldNotWrite:   return "Export fail. Could not write";
    }

    return {};
}

} // namespace Vesk
