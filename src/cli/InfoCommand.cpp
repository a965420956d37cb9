#include "CommandLine.h"
#include "Commands.h"
#include "FolderListing.h"
#include "Help.h"
#include "Json.h"

#include "ModuleFormat.h"
#include "ParallelLoad.h"
#include "SampleInfo.h"

namespace Vesk::Cli
{

namespace
{
    const juce::String infoCommand { "info" };

    constexpr int filesLoadedAtOnce = 32;

    const std::vector<OptionSpec> infoOptions {
        { "--json" },
        { "--help" }
    };

    juce::String describeRate (double rate)
    {
        return rate == std::floor (rate) ? juce::String ((juce::int64) rate) : juce::String (rate, 3);
    }

    juce::String describeLevel (std::optional<double> decibels)
    {
        return decibels ? juce::String (*decibels, 2) + " dBFS" : juce::String ("-inf dBFS (silence)");
    }

    juce::String withSign (double decibels)
    {
        return (decibels >= 0.0 ? "+" : "") + juce::String (decibels, 2);
    }

    /** soxi's layout: one "Field : value" line each. */
    juce::String field (const juce::String& name, const juce::String& value)
    {
        return name.paddedRight (' ', 15) + ": " + value;
    }

    juce::StringArray describeAsText (const juce::String& shownAs, const LoadResult& loaded)
    {
        juce::StringArray lines { field ("Input File", "'" + shownAs + "'") };

        if (! loaded.wasOk())
        {
            lines.add (field ("Refused", loaded.failure.describeReason()));
            return lines;
        }

        const auto& sample = *loaded.sample;
        lines.add (field ("Format", sample.container + ", " + sample.encoding));
        lines.add (field ("Sample Rate", describeRate (sample.sourceRate) + " Hz"));
        lines.add (field ("Channels", juce::String (sample.numChannels)));
        lines.add (field ("Frames", juce::String (sample.lengthInFrames)));
        lines.add (field ("Duration", juce::String (SampleInfo::durationInSeconds (sample), 3) + " s"));
        lines.add (field ("Peak", describeLevel (SampleInfo::peakInDecibels (sample))));
        lines.add (field ("Gain", withSign (SampleInfo::gainInDecibels (sample)) + " dB"));
        lines.add (field ("Sample Name", sample.derivedName));
        lines.add (field ("Export Frames", juce::String (SampleInfo::exportedLengthInFrames (sample))
                                               + " at " + describeRate (ModuleFormat::sampleRate) + " Hz"));
        return lines;
    }

    JsonObject describeAsJson (const juce::String& shownAs, const LoadResult& loaded)
    {
        JsonObject object;
        object.addText ("file", shownAs).addBool ("loaded", loaded.wasOk());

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

        if (peak)
            object.addNumber ("peak_dbfs", *peak);
        else
            object.addNull ("peak_dbfs");

        return object.addNumber ("gain", sample.gain)
                     .addNumber ("gain_db", SampleInfo::gainInDecibels (sample))
                     .addText ("sample_name", sample.derivedName)
                     .addInteger ("export_frames", SampleInfo::exportedLengthInFrames (sample));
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

    if (parsed.operands.isEmpty())
        throw UsageError { "no input files", infoCommand };

    const auto asJson = parsed.has ("--json");
    std::vector<JsonObject> objects;
    auto allLoaded = true;

    // Loaded files stay open: a few at a time keeps a long list within the descriptors a process has.
    for (int start = 0; start < parsed.operands.size(); start += filesLoadedAtOnce)
    {
        const juce::StringArray paths (parsed.operands.begin() + start,
                                       juce::jmin (filesLoadedAtOnce, parsed.operands.size() - start));
        juce::Array<juce::File> files;

        for (const auto& path : paths)
            files.add (absoluteFile (path));

        const auto loaded = loadSamples (files);

        for (int i = 0; i < paths.size(); ++i)
        {
            const auto& result = loaded[(size_t) i];
            allLoaded = allLoaded && result.wasOk();

            if (asJson)
                objects.push_back (describeAsJson (paths[i], result));
            else
                console.print ((start + i > 0 ? "\n" : "") + describeAsText (paths[i], result).joinIntoString ("\n"));
        }
    }

    if (asJson)
        console.print (jsonArray (objects));

    return allLoaded ? success : failure;
}

} // namespace Vesk::Cli
