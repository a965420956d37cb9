#include "BankExport.h"

#include "BankLayout.h"
#include "SampleConversion.h"
#include "SampleName.h"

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
        BankWriter (const Bank& bankToWrite, const juce::File& exportLocation, const ExportProgress& progressToTell,
                    const ConversionOptions& conversionOptions)
            : bank (bankToWrite),
              location (exportLocation),
              progress (progressToTell),
              options (conversionOptions),
              bankFolder (BankLayout::bankFolder (exportLocation, bankToWrite.numberText))
        {
        }

        ExportResult write()
        {
            if (! (location.isDirectory() || location.createDirectory().wasOk()))
                failed (location);

            removeLeftoverTemporaries();

            // Every sample is read before any channel folder goes: a slot may
            // have been loaded from the very bank that is being written over.
            ConvertedSamples converted;
            convertLoadedSamples (converted);
            replaceChannelFolders (converted);
            writeInfoFile();

            if (! result.failedFiles.isEmpty())
                result.status = ExportResult::Status::couldNotWrite;

            return result;
        }

    private:
        const Bank& bank;
        const juce::File location;
        const ExportProgress& progress;
        const ConversionOptions& options;
        const juce::File bankFolder;
        ExportResult result;

        void failed (const juce::File& file)
        {
            result.failedFiles.addIfNotAlreadyThere (file);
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
                    leftover.deleteFile();
        }

        void convertLoadedSamples (ConvertedSamples& converted)
        {
            // The temporary files live in the bank folder, beside their targets
            // but outside the channel folders that are about to be replaced.
            const auto numToConvert = numLoadedSlots();
            auto numConverted = 0;

            if (numToConvert > 0 && ! bankFolder.createDirectory().wasOk())
                failed (bankFolder);

            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            {
                const auto& slot = bank.channel (channel);

                if (slot.sample == nullptr)
                    continue;

                const auto target = BankLayout::sampleFile (BankLayout::channelFolder (bankFolder, channel), slot.name);
                auto temporary = std::make_unique<juce::TemporaryFile> (
                    target, bankFolder.getNonexistentChildFile (".export " + juce::String (channel), ".wav", false));

                if (writeSampleFile (*slot.sample, temporary->getFile(), options.withDitherSeed ((juce::uint32) channel)))
                    converted[(size_t) channel - 1] = std::move (temporary);
                else
                    failed (target);

                if (progress != nullptr)
                    progress (++numConverted, numToConvert);
            }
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

                if (! temporary->overwriteTargetFileWithTemporary())
                    failed (temporary->getTargetFile());
            }
        }

        void writeInfoFile()
        {
            const auto info = BankLayout::infoFile (bankFolder);

            // With no sample loaded and no earlier export there is no bank
            // folder to hold the info file; nothing was meant to be written then.
            if (! BankLayout::writeBankInfo (info, bank.name) && bankFolder.isDirectory())
                failed (info);
        }
    };
}

bool writeSampleFile (const LoadedSample& sample, const juce::File& target, const ConversionOptions& options)
{
    const auto reader = sample.createReader();

    if (reader == nullptr)
        return false;

    return writeModuleSample (*reader, sample.sourceRate, sample.gainFor (options.mono), sample.metadata, target, options);
}

ExportResult exportBank (const Bank& bank, const juce::File& location, const ExportProgress& progress,
                         const ConversionOptions& options)
{
    ExportResult result;

    if (! location.hasWriteAccess())
        result.status = ExportResult::Status::badLocation;
    else if (! std::all_of (bank.slots.begin(), bank.slots.end(),
                            [] (const BankSlot& slot) { return isLegalSampleName (slot.name); }))
        result.status = ExportResult::Status::badSampleName;
    else
        result = BankWriter (bank, location, progress, options).write();

    return result;
}

} // namespace Vesk
