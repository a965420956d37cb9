/*
 * Shows what loading finds in audio files, as text or as JSON. runInfo parses the arguments and
 * takes the first that applies of help, slicing, session and the plain list of files. In the list,
 * each load result goes through trimOf and then describeAsText or describeAsJson; text is printed
 * file by file, while JSON objects are collected and printed as one array at the end. A refused
 * file is reported in its place and turns the exit status to failure; a wrong combination of
 * options is thrown as UsageError.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"
#include "Json.h"
#include "SessionFiles.h"
#include "SliceOptions.h"

#include "bank/convert/SampleEdits.h"
#include "bank/decode/ParallelLoad.h"
#include "bank/decode/SampleInfo.h"
#include "bank/format/ModuleFormat.h"

namespace Vesk::Cli
{

namespace
{
    const juce::String infoCommand { "info" };

    constexpr int filesLoadedAtOnce = 32;

    std::vector<OptionSpec> infoOptionsWithSlicing()
    {
        std::vector<OptionSpec> options {
            { "--json" },
            { "--trim-silence", true, false, true },
            { "--session", true },
            { "--help" }
        };

        // The two iterators come from separate calls, so sliceFindingOptions has to return a
        // reference to one container; returned by value, they would belong to two different
        // temporaries.
        options.insert (options.end(), sliceFindingOptions().begin(), sliceFindingOptions().end());
        return options;
    }

    // Initialised dynamically, normally before main, so sliceFindingOptions must not depend on
    // another file's globals being ready.
    const std::vector<OptionSpec> infoOptions = infoOptionsWithSlicing();

    juce::String describeRate (double rate)
    {
        // Whole rates lose their decimals: 44100.0 gives "44100", while 22050.5 gives "22050.500".
        return rate == std::floor (rate) ? juce::String ((juce::int64) rate) : juce::String (rate, 3);
    }

    juce::String describeLevel (std::optional<double> decibels)
    {
        // An empty level means silence, which has no finite value in decibels.
        return decibels ? juce::String (*decibels, 2) + " dBFS" : juce::String ("-inf dBFS (silence)");
    }

    juce::String withSign (double decibels)
    {
        // A negative number brings its own minus, so only the plus is added: 6.0206 gives "+6.02"
        // and -1.5 gives "-1.50".
        return (decibels >= 0.0 ? "+" : "") + juce::String (decibels, 2);
    }

    /** soxi's layout: one "Field : value" line each. */
    juce::String field (const juce::String& name, const juce::String& value)
    {
        return name.paddedRight (' ', 15) + ": " + value;
    }

    /** Where --trim-silence would cut, for the standard conversion's channel. */
    struct TrimReport
    {
        bool asked = false;
        // Empty while asked is true means that no cut was found. It is empty too when asked is
        // false, so asked has to be looked at first.
        std::optional<SilenceTrim> trim;
    };

    // A refused file has no sample to search, so it gets the same report as a file for which no
    // trim was asked.
    TrimReport trimOf (const LoadResult& loaded, std::optional<double> thresholdDb)
    {
        if (! thresholdDb || ! loaded.wasOk())
            return {};

        return { true, findSilenceTrim (*loaded.sample, *thresholdDb, {}) };
    }

    // Frames count at the file's own rate, not the module's: frame 24000 of a 48000 Hz file is at
    // 0.5 s.
    double secondsAt (juce::int64 frame, const LoadedSample& sample)
    {
        return (double) frame / sample.sourceRate;
    }

    juce::String describeTrim (const TrimReport& report, const LoadedSample& sample)
    {
        if (! report.trim)
            return "nothing to trim";

        const auto& trim = *report.trim;
        // With a start of 4410 and an end of 88200 at 44100 Hz this reads "frames 4410 to 88200
        // (0.100 s to 2.000 s)".
        return "frames " + juce::String (trim.startFrame) + " to " + juce::String (trim.endFrame) + " ("
               + juce::String (secondsAt (trim.startFrame, sample), 3) + " s to "
               + juce::String (secondsAt (trim.endFrame, sample), 3) + " s)";
    }

    juce::StringArray describeAsText (const juce::String& shownAs, const LoadResult& loaded, const TrimReport& trim)
    {
        juce::StringArray lines { field ("Input File", "'" + shownAs + "'") };

        if (! loaded.wasOk())
        {
            lines.add (field ("Refused", loaded.failure.describeReason()));
            return lines;
        }

        // The sample is read only past the check above; a refused file has ended with its reason.
        const auto& sample = *loaded.sample;
        lines.add (field ("Format", sample.container + ", " + sample.encoding));
        lines.add (field ("Sample Rate", describeRate (sample.sourceRate) + " Hz"));
        lines.add (field ("Channels", juce::String (sample.numChannels)));
        lines.add (field ("Frames", juce::String (sample.lengthInFrames)));
        lines.add (field ("Duration", juce::String (SampleInfo::durationInSeconds (sample), 3) + " s"));
        lines.add (field ("Peak", describeLevel (SampleInfo::peakInDecibels (sample))));
        lines.add (field ("Gain", withSign (SampleInfo::gainInDecibels (sample)) + " dB"));
        lines.add (field ("Sample Name", sample.derivedName));
        // This length is at the module's rate, so it can differ from Frames above. The trim report
        // plays no part in it.
        lines.add (field ("Export Frames", juce::String (SampleInfo::exportedLengthInFrames (sample))
                                               + " at " + describeRate (ModuleFormat::sampleRate) + " Hz"));

        if (trim.asked)
            lines.add (field ("Trim Silence", describeTrim (trim, sample)));

        return lines;
    }

    void addTrim (JsonObject& object, const TrimReport& report, const LoadedSample& sample)
    {
        if (! report.trim)
        {
            // The four keys stay in the object as nulls, so a reader can tell "nothing to trim"
            // from "not asked", where they are absent.
            object.addNull ("trim_start_frame").addNull ("trim_end_frame")
                  .addNull ("trim_start_seconds").addNull ("trim_end_seconds");
            return;
        }

        object.addInteger ("trim_start_frame", report.trim->startFrame)
              .addInteger ("trim_end_frame", report.trim->endFrame)
              .addNumber ("trim_start_seconds", secondsAt (report.trim->startFrame, sample))
              .addNumber ("trim_end_seconds", secondsAt (report.trim->endFrame, sample));
    }

    /** Every cut that --slice finds in one LOOP: exit 1 when there is none. */
    ExitStatus showCuts (const ParsedArguments& parsed, const SliceRequest& slicing, Console& console)
    {
        // Options that make no sense here are refused instead of ignored, and the check comes
        // before the file is loaded.
        if (parsed.operands.size() != 1 || parsed.has ("--trim-silence") || parsed.has ("--session"))
            throw UsageError { "--slice shows the cuts of one LOOP file: it takes no --trim-silence and no --session", infoCommand };

        const auto& path = parsed.operands[0];
        auto budget = DecodedFramesBudget::forExport();
        const auto loaded = loadSample (absoluteFile (path), {}, &budget);

        if (! loaded.wasOk())
        {
            console.message ("Load fail. " + path + ": " + loaded.failure.describeReason());
            return failure;
        }

        const auto& sample = *loaded.sample;
        const auto cuts = findCuts (sample, slicing, console);

        // Without cuts nothing is printed on this path, not even an empty JSON array.
        if (! cuts)
            return failure;

        if (parsed.has ("--json"))
        {
            std::vector<JsonObject> objects;

            for (const auto frame : *cuts)
                objects.push_back (JsonObject().addInteger ("frame", frame).addNumber ("seconds", secondsAt (frame, sample)));

            console.print (JsonObject().addArray ("cuts", objects).toString (0));
            return success;
        }

        juce::StringArray lines;

        // Cuts are numbered from 1, so index 0 is shown as "Cut 1".
        for (size_t i = 0; i < cuts->size(); ++i)
            lines.add (field ("Cut " + juce::String ((int) i + 1), "frame " + juce::String ((*cuts)[i]) + " ("
                                                                       + juce::String (secondsAt ((*cuts)[i], sample), 3) + " s)"));

        console.print (lines.joinIntoString ("\n"));
        return success;
    }

    JsonObject describeAsJson (const juce::String& shownAs, const LoadResult& loaded, const TrimReport& trim)
    {
        JsonObject object;
        object.addText ("file", shownAs).addBool ("loaded", loaded.wasOk());

        // A refused file's object ends here with file, loaded and refused; the keys below exist
        // only when loaded is true.
        if (! loaded.wasOk())
            return object.addText ("refused", loaded.failure.describeReason());

        const auto& sample = *loaded.sample;
        const auto peak = SampleInfo::peakInDecibels (sample);

        object.addText ("container", sample.container)
              .addText ("encoding", sample.encoding)
              .addNumber ("sample_rate", sample.sourceRate)
              .addInteger ("channels", sample.numChannels)
              .addInteger ("frames", sample.lengthInFrames)
              .addNumber ("duration", SampleInfo::durationInSeconds (sample))
              .addNumber ("peak", sample.peak);

        // JSON cannot write minus infinity, so silence gets null here, next to the linear peak
        // above.
        if (peak)
            object.addNumber ("peak_dbfs", *peak);
        else
            object.addNull ("peak_dbfs");

        object.addNumber ("gain", sample.gain)
              .addNumber ("gain_db", SampleInfo::gainInDecibels (sample))
              .addText ("sample_name", sample.derivedName)
              .addInteger ("export_frames", SampleInfo::exportedLengthInFrames (sample));

        if (trim.asked)
            addTrim (object, trim, sample);

        return object;
    }
}

ExitStatus runInfo (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseArguments (arguments, infoOptions, infoCommand);

    if (parsed.has ("--help"))
    {
        console.out << infoHelp();
        return success;
    }

    // Slicing is looked at before --session, so giving both ends in the usage error of showCuts.
    if (const auto slicing = parseSliceRequest (parsed, infoCommand))
        return showCuts (parsed, *slicing, console);

    if (parsed.has ("--session"))
    {
        if (! parsed.operands.isEmpty() || parsed.has ("--trim-silence"))
            throw UsageError { "--session shows the session's slots: it takes no FILE and no --trim-silence", infoCommand };

        return showSession (parsed.valueOf ("--session"), parsed.has ("--json"), console);
    }

    // Checked only now, because --session is valid without operands.
    if (parsed.operands.isEmpty())
        throw UsageError { "no input files", infoCommand };

    const auto asJson = parsed.has ("--json");
    const auto trimThreshold = trimThresholdOption (parsed, infoCommand);
    std::vector<JsonObject> objects;
    auto allLoaded = true;

    // Loaded files stay open: a few at a time keeps a long list within the descriptors a process has.
    for (int start = 0; start < parsed.operands.size(); start += filesLoadedAtOnce)
    {
        // The last group takes what is left: 70 paths are loaded as 32, 32 and 6.
        const juce::StringArray paths (parsed.operands.begin() + start,
                                       juce::jmin (filesLoadedAtOnce, parsed.operands.size() - start));
        juce::Array<juce::File> files;

        for (const auto& path : paths)
            files.add (absoluteFile (path));

        // Declared inside the loop, so one group's results are released before the next is loaded.
        // Results are matched to paths by index, which relies on loadSamples keeping the order of
        // files.
        const auto loaded = loadSamples (files);

        for (int i = 0; i < paths.size(); ++i)
        {
            const auto& result = loaded[(size_t) i];
            allLoaded = allLoaded && result.wasOk();
            const auto trim = trimOf (result, trimThreshold);

            // The blank line between files depends on the position in the whole list: with i
            // alone, the 33rd file (start 32, i 0) would follow the 32nd without one.
            if (asJson)
                objects.push_back (describeAsJson (paths[i], result, trim));
            else
                console.print ((start + i > 0 ? "\n" : "") + describeAsText (paths[i], result, trim).joinIntoString ("\n"));
        }
    }

    // Printed after the last group, since a print for each group would give several arrays instead
    // of one.
    if (asJson)
        console.print (jsonArray (objects));

    return allLoaded ? success : failure;
}

} // namespace Vesk::Cli
