/*
 * Turns a bank folder on the card into a Bank in memory. readBank settles an interrupted export,
 * lists the audio files of every channel folder, loads the first of each, and then takes the
 * number from the folder's name and the bank name from the info file. One BankReadResult is handed
 * through the helpers and gathers slots, skipped files and failures on the way; when the progress
 * says stop, it is dropped for a fresh, cancelled one.
 */
#include "bank/card/BankReading.h"

#include "bank/browse/FolderContents.h"
#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankStaging.h"
#include "bank/decode/WeighedProgress.h"
#include "bank/format/InputFormats.h"
#include "bank/sample/SampleName.h"

namespace Vesk
{

namespace
{
    constexpr juce::int64 maxInfoBytesRead = 4096;

    bool hasChannelFolder (const juce::File& folder)
    {
        for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            if (BankLayout::channelFolder (folder, channel).isDirectory())
                return true;

        return false;
    }

    /** The audio files of a channel folder in name order, as a file browser
        lists them; macOS's companion files left out. */
    juce::Array<juce::File> audioFilesIn (const juce::File& channelFolder)
    {
        juce::Array<juce::File> files;

        for (const auto& file : channelFolder.findChildFiles (juce::File::findFiles, false))
            if (! BankLayout::isJunkForTheModule (file) && hasInputFileExtension (file))
                files.add (file);

        // The order decides what is loaded: the first file fills the slot and the others are only
        // reported, so the order in which the file system lists them must not show through.
        sortInNameOrder (files);
        return files;
    }

    // Checks the first twelve bytes: "RIFF", four bytes of size that are not looked at, and
    // "WAVE". A shorter source fails on the count of bytes read.
    bool isRiffWave (const SourceBytes& bytes)
    {
        const auto stream = bytes.createStream();
        char header[12] = {};
        return stream->read (header, (int) sizeof (header)) == (int) sizeof (header)
               && std::memcmp (header, "RIFF", 4) == 0
               && std::memcmp (header + 8, "WAVE", 4) == 0;
    }

    // The container name alone is not enough: a file described as WAV whose bytes do not open as
    // RIFF WAVE is turned down by the last test, and is then converted on export like any other
    // sample.
    bool isModuleSampleFile (const LoadedSample& sample)
    {
        return sample.container == "WAV"
               && sample.encoding == juce::String (ModuleFormat::bitsPerSample) + "-bit PCM"
               && sample.numChannels == 1
               && sample.sourceRate == ModuleFormat::sampleRate
               && isRiffWave (*sample.bytes);
    }

    /** The sample as the bank holds it: named after its file, and its frames
        kept as they are when they are a module sample's already. */
    std::shared_ptr<const LoadedSample> asFoundInBank (const LoadedSample& loaded)
    {
        // The changes go into a copy; the sample that the loader returned stays as it was.
        auto sample = std::make_shared<LoadedSample> (loaded);
        sample->derivedName = sampleNameInBank (loaded.file);
        sample->exportsUnchanged = isModuleSampleFile (loaded);

        // Such frames are copied to the card as they are, so the gain is set to 1 to agree with
        // what an export writes.
        if (sample->exportsUnchanged)
            sample->gain = 1.0f;

        return sample;
    }

    using ChannelFiles = std::array<juce::Array<juce::File>, ModuleFormat::numChannels>;

    // A failed load is recorded and leaves the slot untouched, with its default name; the read
    // goes on with the next channel.
    void placeInSlot (const LoadResult& loaded, BankSlot& slot, BankReadResult& result)
    {
        if (! loaded.wasOk())
        {
            result.failures.add (loaded.failure);
            return;
        }

        slot.sample = asFoundInBank (*loaded.sample);
        slot.name = slot.sample->derivedName;
    }

    /** Loads the first audio file of each channel folder into its slot,
        telling the progress over the whole bank. Returns false, having
        loaded no further file, once the progress says stop. */
    bool loadChannels (const ChannelFiles& files, const LoadProgress& progress, BankReadResult& result)
    {
        // Gathered before anything is loaded, because the share of each file in the progress
        // depends on the sizes of all of them.
        juce::Array<juce::File> firstFiles;

        for (const auto& channelFiles : files)
            if (! channelFiles.isEmpty())
                firstFiles.add (channelFiles.getFirst());

        WeighedProgress weighed (firstFiles, progress);

        for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
        {
            // Channels count from 1 and the array from 0: channel 8 is files[7].
            const auto& channelFiles = files[(size_t) channel - 1];

            if (channelFiles.isEmpty())
                continue;

            if (! weighed.begin (channelFiles.getFirst()))
                return false;

            const auto loaded = loadSample (channelFiles.getFirst(), weighed.ofFileBegun());

            // Asked before the result is used, so that a load stopped midway ends the read instead
            // of being listed as a failure.
            if (weighed.wasStopped())
                return false;

            placeInSlot (loaded, result.bank.channel (channel), result);
            weighed.end();
        }

        // When finish() gives false, the read counts as cancelled even though every file has been
        // loaded.
        return weighed.finish();
    }

    /** Each channel folder's audio files, and the ones after the first reported as skipped. */
    ChannelFiles listChannels (const juce::File& folder, BankReadResult& result)
    {
        ChannelFiles files;

        for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
        {
            auto& channelFiles = files[(size_t) channel - 1];
            channelFiles = audioFilesIn (BankLayout::channelFolder (folder, channel));

            // Starts at 1 because file 0 is the one to load: of "hat.wav" and "kick.wav", the
            // second is reported.
            for (int i = 1; i < channelFiles.size(); ++i)
                result.skippedFiles.add (channelFiles[i]);
        }

        return files;
    }

    BankReadResult cancelledRead()
    {
        BankReadResult result;
        result.cancelled = true;
        return result;
    }

    // None means that the file is missing or cannot be opened. An empty file still gives a name,
    // an empty one, and so sets hasName.
    std::optional<juce::String> readInfoFile (const juce::File& info)
    {
        if (! info.existsAsFile())
            return {};

        juce::FileInputStream stream (info);

        if (! stream.openedOk())
            return {};

        // The name is in the first few bytes; a huge file is not read whole.
        juce::MemoryBlock start;
        stream.readIntoMemoryBlock (start, maxInfoBytesRead);
        return bankNameFromInfo (start);
    }

    bool isValidUtf8 (const juce::MemoryBlock& bytes)
    {
        return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }

    juce::String fromLatin1 (const juce::MemoryBlock& bytes)
    {
        juce::String text;

        // Latin-1 bytes equal their code points, so 0xe9 becomes character 233. The cast to uint8
        // comes first because a plain char may be signed, which would make bytes above 127
        // negative.
        for (size_t i = 0; i < bytes.getSize(); ++i)
            text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) bytes[i]);

        return text;
    }
}

bool isBankFolder (const juce::File& folder)
{
    // Any one sign is enough: an empty folder named "Bank 5" is a bank, and so is a folder "Kit"
    // that holds a folder "3".
    return folder.isDirectory()
           && (bankNumberInFolderName (folder.getFileName()).has_value()
               || hasChannelFolder (folder)
               || BankLayout::infoFile (folder).existsAsFile());
}

juce::String bankNameFromInfo (const juce::MemoryBlock& infoBytes)
{
    static const juce::uint8 byteOrderMark[] = { 0xef, 0xbb, 0xbf };
    auto bytes = infoBytes;

    // Left in, the mark would decode to an invisible first character of the name.
    if (bytes.getSize() >= sizeof (byteOrderMark) && std::memcmp (bytes.getData(), byteOrderMark, sizeof (byteOrderMark)) == 0)
        bytes.removeSection (0, sizeof (byteOrderMark));

    const auto text = isValidUtf8 (bytes) ? bytes.toString() : fromLatin1 (bytes);
    // Cutting at "\n" and then at "\r" covers all three line endings: "Kit\r\nmore" becomes
    // "Kit\r", then "Kit". Text without a break passes whole.
    return cutToNameLength (text.upToFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\r", false, false));
}

BankReadResult readBank (const juce::File& folder, const LoadProgress& progress)
{
    // An export cut off midway is finished first, so that the bank read is a whole one.
    finishInterruptedExport (folder);

    BankReadResult result;
    result.isBank = isBankFolder (folder);

    if (! result.isBank)
        return result;

    const auto files = listChannels (folder, result);

    if (! loadChannels (files, progress, result))
        return cancelledRead();

    const auto number = bankNumberInFolderName (folder.getFileName());
    result.hasNumber = number.has_value();

    if (result.hasNumber)
        result.bank.numberText = juce::String (*number);

    if (const auto name = readInfoFile (BankLayout::infoFile (folder)))
    {
        result.hasName = true;
        result.bank.name = *name;
    }

    return result;
}

} // namespace Vesk
