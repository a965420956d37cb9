/*
 * Looks over a card, or a single bank folder, and gathers its problems as findings, writing
 * nothing to it. A card's folders are told apart by name as a cut-off change, a cut-off export or
 * a bank. Each bank's tree is read once and handed to the junk, link and channel checks, which add
 * to one shared result. Each sample's header is walked chunk by chunk in checkModuleSample, which
 * works on any stream and needs no card. The findings are sorted by path at the end.
 */
#include "bank/card/CardCheck.h"

#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankStaging.h"
#include "bank/card/CardChange.h"
#include "bank/card/CardFiles.h"
#include "bank/format/ModuleFormat.h"
#include "bank/sample/SampleName.h"

namespace Vesk
{

namespace
{
    constexpr int pcmFormatTag = 0x0001;

    // A header that takes more chunks than this before its data is not one the module reads.
    constexpr int maxChunksToRead = 256;

    // Packs four characters the way InputStream::readInt reads them, lowest byte first, so that
    // chunk names compare as ints: "RIFF" is 0x46464952. name needs at least four characters.
    constexpr int chunkName (const char* name) noexcept
    {
        return (int) juce::ByteOrder::littleEndianInt (name);
    }

    struct WavFormat
    {
        int tag = 0, numChannels = 0, bitsPerSample = 0;
        juce::uint32 sampleRate = 0;
    };

    // Reads 2 + 2 + 4 + 6 + 2 = 16 bytes in the order a format chunk stores them, so the caller
    // must first make sure that the chunk is that long.
    WavFormat readFormatChunk (juce::InputStream& stream)
    {
        WavFormat format;
        // Cast through uint16 because readShort is signed: 0xfffe would come out as -2 and miss
        // its case in describeEncoding.
        format.tag = (juce::uint16) stream.readShort();
        format.numChannels = (juce::uint16) stream.readShort();
        format.sampleRate = (juce::uint32) stream.readInt();
        stream.skipNextBytes (6); // byte rate and block align follow from the rest
        format.bitsPerSample = (juce::uint16) stream.readShort();
        return format;
    }

    // A tag without a case here is shown as four hex digits: 0x55 gives "format tag 0x0055".
    juce::String describeEncoding (int tag)
    {
        switch (tag)
        {
            case 0x0002:  return "MS ADPCM";
            case 0x0003:  return "float";
            case 0x0006:  return "A-law";
            case 0x0007:  return "u-law";
            case 0x0011:  return "IMA ADPCM";
            case 0xfffe:  return "extensible-format";
            default:      return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
        }
    }

    juce::StringArray problemsOf (const WavFormat& format)
    {
        juce::StringArray problems;

        if (format.tag != pcmFormatTag)
            problems.add (describeEncoding (format.tag) + " data, not plain PCM");

        if (format.numChannels != 1)
            problems.add (juce::String (format.numChannels) + " channels, not 1");

        if (format.sampleRate != (juce::uint32) ModuleFormat::sampleRate)
            problems.add (juce::String (format.sampleRate) + " Hz, not " + juce::String ((int) ModuleFormat::sampleRate) + " Hz");

        if (format.bitsPerSample != ModuleFormat::bitsPerSample)
            problems.add (juce::String (format.bitsPerSample) + " bits, not " + juce::String (ModuleFormat::bitsPerSample));

        return problems;
    }

    //==============================================================================
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    juce::Array<juce::File> childrenOf (const juce::File& folder, int whatToLookFor)
    {
        auto children = folder.findChildFiles (whatToLookFor, false, "*", juce::File::FollowSymlinks::no);
        children.sort();
        return children;
    }

    /** "channels 1, 2 and info.txt" */
    juce::String describeParts (const juce::StringArray& parts)
    {
        // Given 1, 2 and info.txt, the names made of digits go to channels and are joined as
        // "channels 1, 2". That goes to the front of named, which then holds two items for the
        // "and" at the end.
        juce::StringArray channels, named;

        for (const auto& part : parts)
            (part.containsOnly ("0123456789") ? channels : named).add (part);

        if (! channels.isEmpty())
            named.insert (0, (channels.size() == 1 ? "channel " : "channels ") + channels.joinIntoString (", "));

        if (named.size() < 2)
            return named.joinIntoString ({});

        return named.joinIntoString (", ", 0, named.size() - 1) + " and " + named[named.size() - 1];
    }

    juce::String describeInterruptedExport (const InterruptedExport& interrupted)
    {
        const auto bankName = interrupted.bankFolder.getFileName();

        if (interrupted.committed && interrupted.partsLeft.isEmpty())
            return "export of " + bankName + " cut off while removing the old bank: --fix removes what is left of it";

        if (interrupted.committed)
            return "export of " + bankName + " cut off while swapping in: --fix finishes it, putting in the new "
                   + describeParts (interrupted.partsLeft);

        return "export of " + bankName + " cut off before its new bank was whole: --fix removes it, "
               + bankName + " stays as it was";
    }

    const juce::String linkProblem { "a symbolic link: tolva writes nothing through it" };

    juce::String describeInterruptedCardChange (const InterruptedCardChange& interrupted)
    {
        if (interrupted.committed)
            return "card change cut off midway: --fix finishes it";

        return "card change cut off before it began: --fix removes it, the card stays as it was";
    }

    class CardChecker
    {
    public:
        CardCheckResult check (const juce::File& folder)
        {
            // The folder's own name decides: one that starts like a bank is checked as a bank
            // alone. Paths are then shown from its parent so that they still name the bank, and a
            // cut-off export of it is looked for as well.
            if (folder.getFileName().startsWithIgnoreCase (bankFolderPrefix))
            {
                result.shownFrom = folder.getParentDirectory();
                checkInterruptedExport (folder);
                checkBankFolder (folder);
            }
            else
            {
                result.shownFrom = folder;
                checkCardFolder (folder);
            }

            sortFindings();
            return std::move (result);
        }

    private:
        CardCheckResult result;

        void found (const juce::File& file, const juce::String& problem, bool isJunk = false)
        {
            result.findings.push_back ({ file, problem, isJunk });
        }

        void checkCardFolder (const juce::File& card)
        {
            findJunk (card);

            // The first test that fits wins, and a folder that fits none is passed over without a
            // finding.
            for (const auto& folder : childrenOf (card, juce::File::findDirectories))
            {
                if (folder.getFileName() == cardChangeFolderName)
                    checkInterruptedCardChange (card);
                else if (const auto bankFolder = BankStaging::bankFolderOf (folder))
                    checkInterruptedExport (*bankFolder);
                else if (folder.getFileName().startsWithIgnoreCase (bankFolderPrefix))
                    checkBankFolder (folder);
            }

            // Links and folders without a valid number are not counted, so a card that has only
            // those gets this finding too.
            if (result.numBanks == 0)
                found (card, "no bank folders (Bank 1 to Bank " + juce::String (ModuleFormat::maxBankNumber) + ")");
        }

        /** Reads the bank folder's tree once: through FUSE, as a card is often
            served, every call on a file is a round trip to its server. */
        void checkBankFolder (const juce::File& bank)
        {
            // Returns before the tree is read, as that would go through the link.
            if (bank.isSymbolicLink())
            {
                found (bank, linkProblem);
                return;
            }

            const auto& tree = result.bankTrees[bank.getFullPathName()] = CardFiles::treeOf (bank.getFullPathName().toStdString());
            // Done before the number is looked at, so that junk is also reported in a folder that
            // turns out to be no bank.
            findJunk (bank, tree);
            const auto number = bankNumberIgnoringCase (bank.getFileName());

            if (! number)
            {
                found (bank, "not a bank folder: the module reads Bank 1 to Bank " + juce::String (ModuleFormat::maxBankNumber));
                return;
            }

            // Reached by a name such as "bank 7", which has a number only when case is ignored. It
            // still counts as a bank and goes through the checks below.
            if (! moduleBankNumber (bank.getFileName()))
            {
                result.findings.push_back ({ bank, "named " + quoted (bank.getFileName()) + ", which FAT and exFAT take for "
                                                   + bankFolderName (*number) + ": --fix names it so" });
                result.findings.back().misnamedBank = *number;
            }

            ++result.numBanks;
            checkInfoFile (BankLayout::infoFile (bank));

            // Covers every depth of the tree. The loop after this one takes real folders only, so
            // a link in place of a channel folder is reported once, here.
            for (const auto& [folder, entries] : tree)
                for (const auto& entry : entries)
                    if (entry.kind == CardFiles::Kind::link)
                        found (fileIn (bank, CardFiles::pathInTree (folder, entry.name)), linkProblem);

            for (const auto& entry : tree.at ({}))
            {
                if (entry.kind != CardFiles::Kind::folder)
                    continue;

                const auto folder = fileIn (bank, entry.name);

                if (BankLayout::channelOfFolderName (folder.getFileName()))
                    checkChannelFolder (folder, tree.at (entry.name));
                else
                    found (folder, "not a channel folder: the module reads 1 to " + juce::String (ModuleFormat::numChannels));
            }
        }

        static juce::File fileIn (const juce::File& folder, const std::string& relativePath)
        {
            return folder.getChildFile (CardFiles::shownName (relativePath));
        }

        void checkInterruptedExport (const juce::File& bankFolder)
        {
            if (const auto interrupted = findInterruptedExport (bankFolder))
                result.findings.push_back ({ interrupted->stagingFolder, describeInterruptedExport (*interrupted), false, true });
        }

        void checkInterruptedCardChange (const juce::File& card)
        {
            if (const auto interrupted = findInterruptedCardChange (card))
            {
                result.findings.push_back ({ interrupted->folder, describeInterruptedCardChange (*interrupted) });
                result.findings.back().isInterruptedCardChange = true;
            }
        }

        // Each early return guards the step after it: a missing, unreadable or badly encoded file
        // gives one finding, and the name is judged only once there is valid text.
        void checkInfoFile (const juce::File& info)
        {
            juce::MemoryBlock bytes;

            if (! info.existsAsFile())
            {
                found (info, "missing: it holds the bank's name");
                return;
            }

            if (! info.loadFileAsData (bytes))
            {
                found (info, "cannot be read");
                return;
            }

            const auto* text = static_cast<const char*> (bytes.getData());

            if (! juce::CharPointer_UTF8::isValidString (text, (int) bytes.getSize()))
            {
                found (info, "not UTF-8 text");
                return;
            }

            const auto name = juce::String::fromUTF8 (text, (int) bytes.getSize());

            // The whole file is taken as the name, so a line break at its very end is reported
            // too.
            if (name.containsAnyOf ("\r\n"))
                found (info, "holds a line break");

            if (isLongerThanAName (name))
                found (info, "bank name " + quoted (name) + " is longer than " + juce::String (ModuleFormat::maxNameLength) + " characters");
        }

        /** Files are taken by the names the file system holds, so that a name that is not UTF-8 is checked too. */
        void checkChannelFolder (const juce::File& channel, const std::vector<CardFiles::Entry>& entries)
        {
            std::vector<std::string> samples;

            for (const auto& entry : entries)
            {
                const auto name = CardFiles::shownName (entry.name);

                // The ending matches in any case, so KICK.WAV counts. Junk is left out because its
                // name can end in .wav as well and would pass for a second sample; findJunk
                // reports it.
                if (entry.kind == CardFiles::Kind::file && name.endsWithIgnoreCase (".wav") && ! BankLayout::isJunkName (name))
                    samples.push_back (entry.name);
            }

            if (samples.empty())
                found (channel, "no .wav file");
            else if (samples.size() > 1)
                found (channel, juce::String ((int) samples.size()) + " .wav files, the module plays one");

            for (const auto& sample : samples)
                checkSampleFile (channel, channel.getFullPathName().toStdString(), sample);
        }

        void checkSampleFile (const juce::File& channel, const std::string& channelPath, const std::string& fileName)
        {
            ++result.numSamples;
            const auto sample = channel.getChildFile (CardFiles::shownName (fileName));
            const auto name = sample.getFileNameWithoutExtension();

            if (isLongerThanAName (name))
                found (sample, "sample name " + quoted (name) + " is longer than " + juce::String (ModuleFormat::maxNameLength) + " characters");

            // Opened by the name the file system holds, not through sample, whose name has been
            // through shownName and serves the findings.
            const auto stream = CardFiles::openHeaderForReading (CardFiles::childOf (channelPath, fileName));

            for (const auto& problem : stream != nullptr ? checkModuleSample (*stream) : juce::StringArray { "cannot be read" })
                found (sample, problem);
        }

        void foundJunk (const juce::File& file)
        {
            found (file, file.getFileName() == ".DS_Store" ? "hidden Finder file, confuses the module"
                                                           : "hidden AppleDouble file, confuses the module",
                   true);
        }

        /** In the card's top folder. */
        void findJunk (const juce::File& folder)
        {
            // Looks only at files directly in the card's folder. Those in banks are found from the
            // tree by the other findJunk, so none is reported twice.
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                if (BankLayout::isJunkForTheModule (file))
                    foundJunk (file);
        }

        /** Anywhere in a bank folder. */
        void findJunk (const juce::File& bank, const CardFiles::Tree& tree)
        {
            for (const auto& [folder, entries] : tree)
                for (const auto& entry : entries)
                    if (entry.kind == CardFiles::Kind::file && BankLayout::isJunkName (CardFiles::shownName (entry.name)))
                        foundJunk (fileIn (bank, CardFiles::pathInTree (folder, entry.name)));
        }

        void sortFindings()
        {
            // Natural order puts Bank 2 before Bank 10. The sort is stable, so several findings on
            // one file keep the order in which the checks made them.
            std::stable_sort (result.findings.begin(), result.findings.end(), [] (const CardFinding& a, const CardFinding& b)
            {
                return a.file.getFullPathName().compareNatural (b.file.getFullPathName(), true) < 0;
            });
        }
    };
}

// Expects a stream that stands at the start of the file and knows its length. A wrong container
// ends the check at once; after that, problems of the format and of the data are gathered
// together.
juce::StringArray checkModuleSample (juce::InputStream& stream)
{
    const auto container = stream.readInt();
    stream.skipNextBytes (4);

    if (container == chunkName ("RF64"))
        return { "an RF64 file, not RIFF WAVE" };

    if (container != chunkName ("RIFF") || stream.readInt() != chunkName ("WAVE"))
        return { "not a RIFF WAVE file" };

    std::optional<WavFormat> format;
    auto hasData = false, dataIsWhole = false;

    // Eight bytes hold a chunk's name and size, so fewer cannot start another. The walk stops at
    // the data chunk, which is why a format chunk after it counts as missing.
    for (int i = 0; i < maxChunksToRead && ! hasData && stream.getNumBytesRemaining() >= 8; ++i)
    {
        const auto id = stream.readInt();
        // Cast through uint32 first, so that a size of 2 GB or more does not turn negative and
        // send the walk backwards.
        const auto size = (juce::int64) (juce::uint32) stream.readInt();
        const auto start = stream.getPosition();

        // A shorter chunk would make readFormatChunk read into the next one, so it is passed over
        // as if it were not there.
        if (id == chunkName ("fmt ") && size >= 16)
            format = readFormatChunk (stream);

        if (id == chunkName ("data"))
        {
            hasData = true;
            // Data may end exactly where the file does: with start 44 and size 1000, a length of
            // 1044 is whole and 1043 is cut short.
            dataIsWhole = start + size <= stream.getTotalLength();
        }

        // Counted from start, not from where reading stopped, so the rest of a longer format chunk
        // is skipped. An odd size is followed by a padding byte: after 5 bytes at 44 the next
        // chunk begins at 50.
        stream.setPosition (start + size + (size & 1));
    }

    juce::StringArray problems;

    if (format)
        problems = problemsOf (*format);
    else
        problems.add ("no format chunk before its data");

    // Also reported when the walk gave up after maxChunksToRead chunks.
    if (! hasData)
        problems.add ("no data chunk");
    else if (! dataIsWhole)
        problems.add ("cut short: its data ends before the size its header gives");

    return problems;
}

CardCheckResult checkCard (const juce::File& cardOrBankFolder)
{
    return CardChecker().check (cardOrBankFolder);
}

} // namespace Vesk
