/*
 * Turns a command line into bank folders: the arguments become BankPlans, the files they name are
 * loaded into Banks, edits are applied, and a BankWriter exports the banks one by one. Plans are
 * checked before their files are loaded, and the sample names of all banks before the first one is
 * written, so a bad request is refused while the output is still untouched. Sessions and slicing
 * branch off early into paths of their own, but share the name check and the writer. A session is
 * saved last, once its bank has been written.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"
#include "SessionFiles.h"
#include "SliceOptions.h"

#include "bank/card/BankExport.h"
#include "bank/card/BankLayout.h"
#include "bank/card/BankNumber.h"
#include "bank/card/BankStaging.h"
#include "bank/convert/SampleEdits.h"
#include "bank/decode/ParallelLoad.h"
#include "bank/sample/SampleName.h"

#include <sys/resource.h>

namespace Vesk::Cli
{

namespace
{
    const juce::String exportCommand { "export" };

    // Appends the slicing options to the export's own, so that one table serves both the parser
    // and requireOnlySessionOptions. An option added to either slicing list is thereby also
    // refused beside --session.
    std::vector<OptionSpec> withSliceOptions (std::vector<OptionSpec> options)
    {
        for (const auto* slicing : { &sliceFindingOptions(), &sliceEditOptions() })
            options.insert (options.end(), slicing->begin(), slicing->end());

        return options;
    }

    // The flags follow OptionSpec's order: takes a value, repeatable, value optional. So
    // --sample-name may be given several times, and --trim-silence takes its value only after "=",
    // never from the next argument.
    const std::vector<OptionSpec> exportOptions = withSliceOptions ({
        { "--number", true },
        { "--name", true },
        { "--out", true },
        { "--sample-name", true, true },
        { "--from", true },
        { "--batch", true },
        { "--resampler", true },
        { "--mono", true },
        { "--dither", true },
        { "--trim-silence", true, false, true },
        { "--fade-in", true },
        { "--fade-out", true },
        { "--gain", true },
        { "--reverse" },
        { "--session", true },
        { "--save-session", true },
        { "--help" }
    });

    // Being noreturn lets functions such as parseChoice end in a call to this without a return
    // statement after it.
    [[noreturn]] void usage (const juce::String& message)
    {
        throw UsageError { message, exportCommand };
    }

    juce::String quoted (const juce::String& text)
    {
        return "'" + text + "'";
    }

    /** A file for a channel, and the path the user knows it by. */
    struct Input
    {
        // The absolute file is what gets loaded; shownAs keeps the user's own spelling for
        // messages.
        juce::File file;
        juce::String shownAs;
    };

    /** A bank as the command line lays it out, before anything is loaded. */
    struct BankPlan
    {
        int number = 1;
        // Taken from a fresh Bank, so a plan without --name has the name a new bank starts with.
        juce::String name { Bank().name };
        // Index 0 is channel 1. An entry without a value is a channel left empty.
        std::array<std::optional<Input>, ModuleFormat::numChannels> inputs;
        // Indexed like inputs. No value means that the name comes from the file.
        std::array<std::optional<juce::String>, ModuleFormat::numChannels> givenSampleNames;
    };

    //==============================================================================
    /** The choice an option names, as the window's conversion menu names it;
        a name the choice does not have is a usage error that lists the names. */
    template <typename Choice>
    Choice parseChoice (const ParsedArguments& parsed, const juce::String& option, Choice defaultChoice)
    {
        if (! parsed.has (option))
            return defaultChoice;

        const auto value = parsed.valueOf (option);

        if (const auto choice = choiceNamed<Choice> (value))
            return *choice;

        juce::StringArray names;

        for (const auto choice : allChoices<Choice>())
            names.add (nameOf (choice));

        // The last name is joined with "or": three names a, b and c give "takes a, b or c".
        usage (option + " takes " + names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1]
               + ", not " + quoted (value));
    }

    ConversionOptions parseConversionOptions (const ParsedArguments& parsed)
    {
        ConversionOptions options;
        // Each default is the value ConversionOptions starts with, so an absent option changes
        // nothing.
        options.resampler = parseChoice (parsed, "--resampler", options.resampler);
        options.mono = parseChoice (parsed, "--mono", options.mono);
        options.dither = parseChoice (parsed, "--dither", options.dither);
        return options;
    }

    /** The edits given on the command line, the same for every sample. */
    struct EditRequest
    {
        SampleEdits edits;
        // Kept apart from edits because it is a level, not a position: the frames it leads to
        // differ from sample to sample, and applyEdits finds them once the samples are loaded.
        std::optional<double> trimThresholdDb;
    };

    double numberOption (const ParsedArguments& parsed, const juce::String& option, const juce::String& whatItTakes,
                         bool negativeAllowed)
    {
        // An absent option counts as 0: no fade, or no change of gain.
        if (! parsed.has (option))
            return 0.0;

        const auto text = parsed.valueOf (option);
        const auto number = parseNumber (text);

        // "-6" passes for --gain, where negatives are allowed, but is refused for the fades.
        if (! number || (*number < 0.0 && ! negativeAllowed))
            usage (option + " takes " + whatItTakes + ", not " + quoted (text));

        return *number;
    }

    EditRequest parseEdits (const ParsedArguments& parsed)
    {
        EditRequest request;
        request.edits.fadeInMs = numberOption (parsed, "--fade-in", "milliseconds, 0 or more", false);
        request.edits.fadeOutMs = numberOption (parsed, "--fade-out", "milliseconds, 0 or more", false);
        request.edits.gainDb = numberOption (parsed, "--gain", "decibels", true);
        request.edits.reverse = parsed.has ("--reverse");
        request.trimThresholdDb = trimThresholdOption (parsed, exportCommand);
        return request;
    }

    /** Every filled slot gets the edits; a trim cuts each sample where its own silence lies. */
    void applyEdits (std::vector<Bank>& banks, const EditRequest& request, const ConversionOptions& conversion)
    {
        for (auto& bank : banks)
        {
            for (auto& slot : bank.slots)
            {
                if (slot.sample == nullptr)
                    continue;

                // Replaces all of the slot's edits, so it has to come before the trim frames are
                // set below.
                slot.edits = request.edits;

                if (! request.trimThresholdDb)
                    continue;

                // When no trim is found the slot keeps the requested edits and its whole length.
                if (const auto trim = findSilenceTrim (*slot.sample, *request.trimThresholdDb, conversion))
                {
                    slot.edits.startFrame = trim->startFrame;
                    slot.edits.endFrame = trim->endFrame;
                }
            }
        }
    }

    juce::File folderNamed (const juce::String& path)
    {
        const auto folder = absoluteFile (path);

        if (! folder.isDirectory())
            usage (quoted (path) + " is not a folder");

        return folder;
    }

    //==============================================================================
    BankPlan planFromFiles (const juce::StringArray& paths)
    {
        if (paths.isEmpty())
            usage ("no input files");

        // Counts every argument, a "-" included, since each one takes up a channel.
        if (paths.size() > ModuleFormat::numChannels)
            usage ("a bank takes at most " + juce::String (ModuleFormat::numChannels) + " files, one per channel; "
                   + juce::String (paths.size()) + " were given");

        BankPlan plan;

        // The position decides the channel: "a.wav - b.wav" fills channels 1 and 3 and leaves 2
        // empty.
        for (int i = 0; i < paths.size(); ++i)
            if (paths[i] != "-")
                plan.inputs[(size_t) i] = Input { absoluteFile (paths[i]), paths[i] };

        return plan;
    }

    BankPlan planFromFolder (const juce::String& path)
    {
        // The order of this list is the order of the channels, the first file going to channel 1.
        const auto files = audioFilesIn (folderNamed (path));

        if (files.isEmpty())
            usage (quoted (path) + " holds no audio files");

        // More files than channels is an error rather than a cut, and the message lists them all
        // so the user can choose which to take out.
        if (files.size() > ModuleFormat::numChannels)
        {
            juce::StringArray names;

            for (const auto& file : files)
                names.add ("  " + file.getFileName());

            usage (quoted (path) + " holds " + juce::String (files.size()) + " audio files; a bank takes at most "
                   + juce::String (ModuleFormat::numChannels) + ":\n" + names.joinIntoString ("\n"));
        }

        BankPlan plan;

        // The shown path is built on the folder as typed, so messages match what the user wrote.
        for (int i = 0; i < files.size(); ++i)
            plan.inputs[(size_t) i] = Input { files[i], pathInFolder (path, files[i].getFileName()) };

        return plan;
    }

    std::vector<BankPlan> planBatch (const juce::String& parentPath, int firstNumber)
    {
        const auto folders = subfoldersIn (folderNamed (parentPath));

        if (folders.isEmpty())
            usage (quoted (parentPath) + " holds no folders to make banks of");

        // The last number is included: 3 folders from number 5 take 5, 6 and 7, and 5 + 3 - 1 is
        // 7.
        const auto lastNumber = firstNumber + folders.size() - 1;

        if (lastNumber > ModuleFormat::maxBankNumber)
        {
            // Index of the first folder whose number would be too high. Starting one below the
            // maximum, indexes 0 and 1 still fit, and max + 1 - (max - 1) gives 2, the third
            // folder.
            const auto firstPast = ModuleFormat::maxBankNumber + 1 - firstNumber;
            usage ("numbered from " + juce::String (firstNumber) + ", the " + juce::String (folders.size())
                   + " folders of " + quoted (parentPath) + " would pass Bank " + juce::String (ModuleFormat::maxBankNumber)
                   + ", from " + quoted (folders[firstPast].getFileName()) + " on");
        }

        std::vector<BankPlan> plans;

        for (int i = 0; i < folders.size(); ++i)
        {
            // A folder with no audio files or too many of them throws here, which ends the whole
            // batch before anything is loaded.
            auto plan = planFromFolder (pathInFolder (parentPath, folders[i].getFileName()));
            plan.number = firstNumber + i;
            // Trimmed after the cut because the cut can fall just behind a space: "Kit one two"
            // cut to 8 characters is "Kit one ", which becomes "Kit one".
            plan.name = cutToNameLength (folders[i].getFileName()).trimEnd();
            plans.push_back (std::move (plan));
        }

        return plans;
    }

    // Needs the plan's inputs to be filled already, as a name for a channel without a file is
    // refused.
    void nameSamples (BankPlan& plan, const juce::StringArray& namings)
    {
        for (const auto& naming : namings)
        {
            const auto channelText = naming.upToFirstOccurrenceOf ("=", false, false);
            const auto channel = channelText.getIntValue();

            // The digit test refuses texts that getIntValue would partly read, such as "3x". An
            // empty channel, as in "=Kick", reads as 0 and fails the range.
            if (! naming.containsChar ('=') || ! channelText.containsOnly ("0123456789")
                 || channel < 1 || channel > ModuleFormat::numChannels)
                usage ("--sample-name takes CH=NAME, CH a channel from 1 to " + juce::String (ModuleFormat::numChannels)
                       + ", not " + quoted (naming));

            // Channels count from 1 and the array from 0: "3=Kick" names index 2.
            auto& given = plan.givenSampleNames[(size_t) channel - 1];

            if (! plan.inputs[(size_t) channel - 1])
                usage ("--sample-name " + quoted (naming) + ": channel " + channelText + " has no file");

            if (given)
                usage ("channel " + channelText + " is named twice");

            // Everything after the first "=" belongs to the name, so a name may itself contain
            // "=".
            given = checkedName (naming.fromFirstOccurrenceOf ("=", false, false), "sample name", exportCommand);
        }
    }

    /** Files with no "." in their names give no sample name, which the window never meets. */
    void requireSampleNames (const BankPlan& plan)
    {
        for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
        {
            const auto& input = plan.inputs[(size_t) channel - 1];

            // A name given by the user settles the channel, so the file name matters only without
            // one. This has to run after nameSamples.
            if (input && ! plan.givenSampleNames[(size_t) channel - 1]
                 && deriveSampleName (input->file.getFileName()).isEmpty())
                usage ("no sample name comes from the file name " + quoted (input->shownAs) + "; give one with --sample-name "
                       + juce::String (channel) + "=NAME");
        }
    }

    /** Where each name of a bank laid out from the command line comes from. */
    std::array<NameSource, ModuleFormat::numChannels> nameSourcesOf (const BankPlan& plan)
    {
        std::array<NameSource, ModuleFormat::numChannels> sources {};

        // Empty channels keep the value-initialized source from above.
        for (size_t i = 0; i < sources.size(); ++i)
            if (plan.inputs[i])
                sources[i] = plan.givenSampleNames[i] ? NameSource::user : NameSource::file;

        return sources;
    }

    // Refuses options that contradict each other before it looks at any folder, then builds the
    // plans. The result holds at least one plan, which callers rely on when they take the first.
    std::vector<BankPlan> planBanks (const ParsedArguments& parsed)
    {
        // In a batch this is the number of the first folder, and the others count up from it.
        const auto firstNumber = parsed.has ("--number") ? bankNumberOption (parsed.valueOf ("--number"), exportCommand) : 1;

        if (parsed.has ("--batch"))
        {
            // Checked by presence, so these conflicts are told even when the values themselves
            // would be fine.
            if (parsed.has ("--from") || parsed.has ("--name") || parsed.has ("--sample-name") || ! parsed.operands.isEmpty())
                usage ("--batch takes no FILE, --from, --name or --sample-name: each folder makes a bank named after it");

            if (! parsed.has ("--out"))
                usage ("--batch needs --out DIR");

            if (parsed.has ("--save-session"))
                usage ("--save-session keeps one bank, not a batch");

            return planBatch (parsed.valueOf ("--batch"), firstNumber);
        }

        if (parsed.has ("--from") && ! parsed.operands.isEmpty())
            usage ("--from takes its files from its folder, not from FILE arguments");

        auto plan = parsed.has ("--from") ? planFromFolder (parsed.valueOf ("--from"))
                                          : planFromFiles (parsed.operands);
        plan.number = firstNumber;

        if (parsed.has ("--name"))
            plan.name = checkedName (parsed.valueOf ("--name"), "bank name", exportCommand);

        // Comes after the plan is laid out, because the names are checked against its inputs.
        nameSamples (plan, parsed.valuesOf ("--sample-name"));
        return { plan };
    }

    //==============================================================================
    /** Every loaded sample keeps its file open until it is exported, so a
        batch may need more descriptors than a shell allows at first. */
    void allowOpenFiles (int numFiles)
    {
        // Room for the descriptors the process needs besides one for each sample.
        constexpr rlim_t spareDescriptors = 64;
        rlimit limit {};

        // For 300 files under a soft limit of 256, 256 is less than 300 + 64, so 364 is asked for.
        // A limit that is already high enough is never lowered.
        if (getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < (rlim_t) numFiles + spareDescriptors)
        {
            // The soft limit cannot go above the hard one. With a hard limit of 320 the request
            // for 364 becomes 320.
            limit.rlim_cur = std::min (limit.rlim_max, (rlim_t) numFiles + spareDescriptors);
            setrlimit (RLIMIT_NOFILE, &limit);
        }
    }

    /** Loads every input of every bank; returns the banks, or none when a file was refused. */
    std::optional<std::vector<Bank>> loadBanks (const std::vector<BankPlan>& plans, DecodedFramesBudget& budget,
                                                Console& console)
    {
        juce::Array<juce::File> files;
        // Grows in step with files, so one index finds both the load result and the path to show.
        // The pointers lead into plans, which must stay unchanged while they are in use.
        std::vector<const Input*> inputs;

        for (const auto& plan : plans)
            for (const auto& input : plan.inputs)
                if (input)
                {
                    files.add (input->file);
                    inputs.push_back (&*input);
                }

        allowOpenFiles (files.size());
        const auto loaded = loadSamples (files, [&console] (int done, int total)
        {
            console.progress ("read " + juce::String (done) + " of " + juce::String (total) + " files");
        }, &budget);

        auto refused = false;

        // Goes through all results before giving up, so that one run names every refused file.
        for (size_t i = 0; i < loaded.size(); ++i)
        {
            if (! loaded[i].wasOk())
            {
                console.message ("Load fail. " + inputs[i]->shownAs + ": " + loaded[i].failure.describeReason());
                refused = true;
            }
        }

        if (refused)
            return std::nullopt;

        std::vector<Bank> banks;
        // Walks the results in the order the files were collected: plan by plan, and channel by
        // channel within a plan. The loops here and above must keep the same order, or samples
        // would land in the wrong slots.
        auto next = loaded.begin();

        for (const auto& plan : plans)
        {
            // This reference holds only for the current round, as adding the next bank may move
            // the vector's elements.
            auto& bank = banks.emplace_back();
            bank.numberText = juce::String (plan.number);
            bank.name = plan.name;

            for (size_t i = 0; i < plan.inputs.size(); ++i)
            {
                if (! plan.inputs[i])
                    continue;

                // Steps on only for a filled channel, since empty ones put nothing in the list of
                // files.
                bank.slots[i].sample = (next++)->sample;
                bank.slots[i].name = plan.givenSampleNames[i].value_or (bank.slots[i].sample->derivedName);
            }
        }

        return banks;
    }

    //==============================================================================
    /** Every bank here is numbered from --number, so its number text names a bank. */
    juce::String folderNameOf (const Bank& bank)
    {
        // value() throws when the text is no bank number. Banks from the command line get theirs
        // from a checked number, and exportSession tests a session's number before it comes this
        // far.
        return bankFolderName (parseBankNumber (bank.numberText).value());
    }

    /** The export's own check of the names, made for every bank before any is
        written, and told with the channel that fails it. */
    bool haveLegalSampleNames (const std::vector<Bank>& banks, Console& console)
    {
        // Does not stop at the first bad name, so that all of them are told in one run.
        auto allLegal = true;

        for (const auto& bank : banks)
        {
            for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
            {
                const auto& name = bank.channel (channel).name;

                if (! isLegalSampleName (name))
                {
                    console.message (describeExportStatus (ExportResult::Status::badSampleName) + ": " + quoted (name)
                                     + " of channel " + juce::String (channel) + " in " + folderNameOf (bank)
                                     + " cannot be a file name on the card");
                    allLegal = false;
                }
            }
        }

        return allLegal;
    }

    // Exports banks one at a time into one location and remembers how each ended. What write
    // returns only says whether going on makes sense; whether the banks were in fact written is
    // for allWritten to tell, so callers need both.
    class BankWriter
    {
    public:
        BankWriter (const juce::String& outPath, const ConversionOptions& conversionOptions, Console& consoleToUse)
            : shownOut (outPath), location (absoluteFile (outPath)), conversion (conversionOptions), console (consoleToUse)
        {
        }

        /** Returns false when nothing more can be written in the location. */
        bool write (const Bank& bank)
        {
            const auto folderName = folderNameOf (bank);
            const auto result = exportBank (bank, location, [this, &folderName] (int done, int total)
            {
                console.progress (folderName + ": " + juce::String (done) + " of " + juce::String (total) + " samples converted");
            }, conversion);

            const auto reason = describeExportResult (result);
            const auto bankFolder = BankLayout::bankFolder (location, *parseBankNumber (bank.numberText));

            // A failed export may have stopped in the middle of its swap. Such a bank is noted
            // apart, because the summary must not say that it was left as it was.
            if (! result.wasOk() && findInterruptedExport (bankFolder))
                cutOff.add (folderName);

            switch (result.status)
            {
                case ExportResult::Status::ok:
                    written.add (folderName);
                    tellLimitedGains (folderName, result);
                    // True here means both written and free to go on.
                    return true;

                case ExportResult::Status::couldNotWrite:
                    for (const auto& file : result.failedFiles)
                        console.message (reason + ": " + shown (file));

                    // Only this bank failed, so a batch goes on to the next. It is missing from
                    // written, which makes allWritten false and the exit status a failure.
                    return true;

                // This and the cases below concern more than one bank's files or a rule the bank
                // breaks: they leave the switch and return false, which ends a batch.
                case ExportResult::Status::cardFull:
                    console.message (reason + " for " + shown (bankFolder));
                    break;

                case ExportResult::Status::badLocation:
                    console.message (reason + ": " + quoted (shownOut) + " cannot be written in");
                    break;

                case ExportResult::Status::linkInBank:
                    for (const auto& link : result.failedFiles)
                        console.message (reason + ": " + shown (link) + " is a symbolic link: tolva writes nothing through it");

                    break;

                case ExportResult::Status::badBankNumber:
                case ExportResult::Status::badSampleName:
                    console.message (reason);
                    break;
            }

            return false;
        }

        /** A bank not written is as it was before (an export writes a whole bank
            or nothing), but for one whose swap was cut off. */
        juce::String summary (const std::vector<Bank>& banks) const
        {
            auto text = juce::String (written.size()) + " of " + juce::String ((int) banks.size()) + " banks written in " + quoted (shownOut);

            if (! written.isEmpty())
                text << " (" << written.joinIntoString (", ") << ")";

            juce::StringArray untouched;

            // What is left after the written and the cut off banks, including those never tried
            // because an earlier one ended the batch.
            for (const auto& bank : banks)
                if (! written.contains (folderNameOf (bank)) && ! cutOff.contains (folderNameOf (bank)))
                    untouched.add (folderNameOf (bank));

            if (! untouched.isEmpty())
                text << "; left as they were: " << untouched.joinIntoString (", ");

            if (! cutOff.isEmpty())
                text << "; cut off while swapping in (tolva check --fix finishes them): " << cutOff.joinIntoString (", ");

            return text;
        }

        bool allWritten (size_t numBanks) const     { return written.size() == (int) numBanks; }

    private:
        const juce::String shownOut;
        // The absolute form of shownOut: files are written here, and their paths are taken
        // relative to it before they are shown.
        const juce::File location;
        const ConversionOptions conversion;
        Console& console;
        // Bank folder names, not paths, which the summary compares with folderNameOf.
        juce::StringArray written, cutOff;

        void tellLimitedGains (const juce::String& folderName, const ExportResult& result)
        {
            // A limited gain is told but is no failure: the bank has been written.
            for (const auto channel : result.channelsWithGainLimited)
                console.message (folderName + ", channel " + juce::String (channel)
                                 + ": gain limited to the most that keeps the peak within full scale");
        }

        juce::String shown (const juce::File& file) const
        {
            // Puts the path inside the location behind the location as typed, so an absolute path
            // does not appear where the user gave a relative one.
            return pathInFolder (shownOut, file.getRelativePathFrom (location));
        }
    };

    juce::String outOption (const ParsedArguments& parsed)
    {
        // Without --out the bank goes into the current folder.
        return parsed.has ("--out") ? parsed.valueOf ("--out") : juce::String (".");
    }

    /** A session says everything but where the bank goes and where its session is saved. */
    void requireOnlySessionOptions (const ParsedArguments& parsed)
    {
        const juce::StringArray allowed { "--session", "--out", "--save-session" };

        // Walks the whole option table against a short list of what is allowed, so an option added
        // later is refused until it is listed. --help never gets here, as runExport answers it
        // first.
        for (const auto& spec : exportOptions)
            if (parsed.has (spec.name) && ! allowed.contains (spec.name))
                usage ("--session takes the bank from its file: " + spec.name + " cannot be given with it");

        if (! parsed.operands.isEmpty())
            usage ("--session takes the bank from its file, not from FILE arguments");
    }

    /** A loop sliced into a bank: the sample loaded once, each slice a slot
        from channel 1 on, as the window's slicing fills them. */
    ExitStatus exportSlices (const ParsedArguments& parsed, const SliceRequest& slicing,
                             const ConversionOptions& conversion, Console& console)
    {
        // These options either choose other files or change whole samples, while here the slots
        // are parts of a single one.
        for (const auto* option : { "--from", "--batch", "--trim-silence", "--fade-in", "--fade-out", "--reverse" })
            if (parsed.has (option))
                usage (juce::String ("--slice cuts one LOOP into the slots: ") + option + " cannot be given with it");

        if (parsed.operands.size() != 1 || parsed.operands[0] == "-")
            usage ("--slice takes one LOOP file");

        // With the fades, the reverse and the trim refused above, only the gain can still be set
        // in here.
        const auto edits = parseEdits (parsed);
        const auto plans = planBanks (parsed);
        // Without --batch there is exactly one plan.
        requireSampleNames (plans.front());

        auto budget = DecodedFramesBudget::forExport();
        auto banks = loadBanks (plans, budget, console);

        if (! banks)
            return usageError;

        auto& bank = banks->front();
        const auto loop = bank.slots.front();
        const auto cuts = findCuts (*loop.sample, slicing, console);

        if (! cuts)
            return failure;

        const auto slots = slicesAsSlots (*cuts, 1, slicing.edits);
        auto nameSources = nameSourcesOf (plans.front());

        // The loop's own slot carries the gain before placeSlices is handed the bank.
        bank.slots.front().edits.gainDb = edits.edits.gainDb;
        placeSlices (bank, 0, slots.edits);
        std::fill_n (nameSources.begin(), slots.edits.size(), NameSource::file);

        // Slices that found no slot are only reported; the export goes on with the others.
        if (slots.leftOut > 0)
            console.message (describeLeftOutSlices (slots.leftOut, (int) cuts->size()));

        // Checked after the slices are placed, because it is the names in the filled slots that go
        // on the card.
        if (! haveLegalSampleNames (*banks, console))
            return failure;

        BankWriter writer (outOption (parsed), conversion, console);

        // write also returns true when only this bank's files failed, so the second test is needed
        // to notice that.
        if (! writer.write (bank) || ! writer.allWritten (1))
            return failure;

        // Reached only with the bank written, so a failed export leaves no new session file
        // behind.
        if (parsed.has ("--save-session")
            && ! saveSession (sessionOf (bank, conversion, nameSources), parsed.valueOf ("--save-session"), console))
            return failure;

        return success;
    }

    ExitStatus exportSession (const ParsedArguments& parsed, Console& console)
    {
        requireOnlySessionOptions (parsed);
        const auto opened = openSessionFile (parsed.valueOf ("--session"), console);

        if (! opened)
            return usageError;

        // Set by loadSessionBank when it returns no bank, so that its kind of failure decides the
        // exit status.
        auto status = failure;
        const auto bank = loadSessionBank (*opened, console, status);

        if (! bank)
            return status;

        // Has to come before the name check and the writer: both make a folder name from this
        // number and rely on it being valid.
        if (! parseBankNumber (bank->numberText))
        {
            console.message (describeExportStatus (ExportResult::Status::badBankNumber) + ": " + quoted (bank->numberText)
                             + " in " + opened->shownAs + " is not one from 1 to " + juce::String (ModuleFormat::maxBankNumber));
            return failure;
        }

        if (! haveLegalSampleNames ({ *bank }, console))
            return failure;

        // The conversion comes from the session, as options for it were refused above.
        BankWriter writer (outOption (parsed), opened->session.conversion, console);

        if (! writer.write (*bank) || ! writer.allWritten (1))
            return failure;

        // Saves the session as it was opened, under the path given.
        if (parsed.has ("--save-session") && ! saveSession (opened->session, parsed.valueOf ("--save-session"), console))
            return failure;

        return success;
    }
}

ExitStatus runExport (const juce::StringArray& arguments, Console& console)
{
    // An unknown or malformed option throws here, even when --help is also given.
    const auto parsed = parseArguments (arguments, exportOptions, exportCommand);

    if (parsed.has ("--help"))
    {
        console.out << exportHelp();
        return success;
    }

    // Branches off before any other option is read, because a session refuses nearly all of them.
    if (parsed.has ("--session"))
        return exportSession (parsed, console);

    const auto conversion = parseConversionOptions (parsed);

    // No value means that slicing was not asked for, and the plain export below goes on.
    if (const auto slicing = parseSliceRequest (parsed, exportCommand))
        return exportSlices (parsed, *slicing, conversion, console);

    const auto edits = parseEdits (parsed);
    auto plans = planBanks (parsed);

    for (const auto& plan : plans)
        requireSampleNames (plan);

    // The budget depends on the conversion and on whether samples are trimmed, cut or reversed, so
    // both have to be parsed before loading starts.
    auto budget = DecodedFramesBudget::forExportWith (conversion, edits.trimThresholdDb.has_value() || edits.edits.cutsOrReverses());
    auto banks = loadBanks (plans, budget, console);

    if (! banks)
        return usageError;

    // Needs the loaded samples, since a trim looks for the silence in each of them.
    applyEdits (*banks, edits, conversion);

    if (! haveLegalSampleNames (*banks, console))
        return failure;

    BankWriter writer (outOption (parsed), conversion, console);

    // Stops at the first bank after which nothing more can be written; the failure itself is
    // noticed by allWritten below.
    for (const auto& bank : *banks)
        if (! writer.write (bank))
            break;

    // Printed even after a stop, so the user learns which banks were written and which were not.
    if (parsed.has ("--batch"))
        console.print (writer.summary (*banks));

    if (! writer.allWritten (banks->size()))
        return failure;

    // A batch cannot be saved as a session, so the first bank and the first plan are the only ones
    // here.
    if (parsed.has ("--save-session")
        && ! saveSession (sessionOf (banks->front(), conversion, nameSourcesOf (plans.front())),
                          parsed.valueOf ("--save-session"), console))
        return failure;

    return success;
}

} // namespace Vesk::Cli
