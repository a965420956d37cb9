/*
 * Turns the slicing options of a command line into a SliceRequest and runs it on a sample.
 * parseSliceRequest first settles whether slicing is asked for, then the method, then the numbers,
 * and a wrong value leaves as a UsageError that carries the command's name. findCuts is the later
 * step: its failures concern the sample rather than the command line, so it tells the console and
 * returns none instead.
 */
#include "SliceOptions.h"

namespace Vesk::Cli
{

namespace
{
    juce::String quoted (const juce::String& text)
    {
        return "'" + text + "'";
    }

    juce::String range (double low, double high)
    {
        return juce::String (low) + " to " + juce::String (high);
    }

    /** A number of the option within low..high; a usage error otherwise. */
    double numberWithin (const ParsedArguments& parsed, const juce::String& option, double fallback,
                         double low, double high, const juce::String& unit, const juce::String& command)
    {
        // The fallback skips the range check, which is for typed values alone; low and high
        // themselves are accepted.
        if (! parsed.has (option))
            return fallback;

        const auto text = parsed.valueOf (option);
        const auto number = parseNumber (text);

        if (! number || *number < low || *number > high)
            throw UsageError { option + " takes " + unit + " from " + range (low, high) + ", not " + quoted (text), command };

        return *number;
    }

    // The forms are tried in order: the word onsets, digits alone, then two numbers around a
    // colon. "8" is a number of parts, "120:2" a tempo of 120 with 2 beats per slice, and "8.0" is
    // refused because it is neither digits alone nor has a colon.
    void parseMethod (const juce::String& text, SliceRequest& request, const juce::String& command)
    {
        if (text == "onsets")
        {
            request.method = SliceRequest::Method::onsets;
            return;
        }

        if (text.containsOnly ("0123456789") && text.isNotEmpty())
        {
            request.method = SliceRequest::Method::equalParts;
            request.parts = text.getIntValue();

            // The length is tested as well as the value, because a long run of digits can overflow
            // getIntValue and land within the limits. It also refuses leading zeros such as "008".
            if (text.length() > 2 || request.parts < SliceLimits::minParts || request.parts > SliceLimits::maxParts)
                throw UsageError { "--slice N takes a number of parts from " + range (SliceLimits::minParts, SliceLimits::maxParts)
                                       + ", not " + quoted (text), command };
            return;
        }

        const auto bpm = parseNumber (text.upToFirstOccurrenceOf (":", false, false));
        const auto beats = parseNumber (text.fromFirstOccurrenceOf (":", false, false));

        if (! text.containsChar (':') || ! bpm || ! beats)
            throw UsageError { "--slice takes onsets, a number of parts N or a tempo BPM:BEATS, not " + quoted (text), command };

        if (*bpm < SliceLimits::minBpm || *bpm > SliceLimits::maxBpm)
            throw UsageError { "--slice BPM:BEATS takes a tempo from " + range (SliceLimits::minBpm, SliceLimits::maxBpm)
                                   + " BPM, not " + quoted (text), command };

        if (*beats < SliceLimits::minBeatsPerSlice || *beats > SliceLimits::maxBeatsPerSlice)
            throw UsageError { "--slice BPM:BEATS takes from " + range (SliceLimits::minBeatsPerSlice, SliceLimits::maxBeatsPerSlice)
                                   + " beats per slice, not " + quoted (text), command };

        request.method = SliceRequest::Method::beats;
        request.bpm = *bpm;
        request.beatsPerSlice = *beats;
    }

    SampleEdits::NormaliseOn levelsOption (const ParsedArguments& parsed, SampleEdits::NormaliseOn fallback,
                                           const juce::String& command)
    {
        if (! parsed.has ("--slice-levels"))
            return fallback;

        const auto text = parsed.valueOf ("--slice-levels");

        if (text == "loop")
            return SampleEdits::NormaliseOn::wholeSource;

        if (text == "each")
            return SampleEdits::NormaliseOn::cut;

        throw UsageError { "--slice-levels takes loop or each, not " + quoted (text), command };
    }
}

const std::vector<OptionSpec>& sliceFindingOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<OptionSpec> options { { "--slice", true }, { "--sensitivity", true }, { "--min-gap", true } };
    return options;
}

const std::vector<OptionSpec>& sliceEditOptions()
{
    static const std::vector<OptionSpec> options { { "--slice-fade", true }, { "--slice-levels", true } };
    return options;
}

std::optional<SliceRequest> parseSliceRequest (const ParsedArguments& parsed, const juce::String& command)
{
    if (! parsed.has ("--slice"))
    {
        // Going through the two lists means an option added to either is refused without --slice
        // too, with no change here.
        for (const auto* options : { &sliceFindingOptions(), &sliceEditOptions() })
            for (const auto& spec : *options)
                if (parsed.has (spec.name))
                    throw UsageError { spec.name + " goes with --slice", command };

        return std::nullopt;
    }

    SliceRequest request;
    parseMethod (parsed.valueOf ("--slice"), request, command);

    // Checked before the values are read, so "--slice 8 --sensitivity 5" is told that the option
    // does not belong, not that 5 is out of range.
    if (request.method != SliceRequest::Method::onsets && (parsed.has ("--sensitivity") || parsed.has ("--min-gap")))
        throw UsageError { "--sensitivity and --min-gap go with --slice onsets", command };

    // Each field is its own fallback, so an option not given leaves the default that SliceRequest
    // starts with.
    request.onsets.sensitivity = numberWithin (parsed, "--sensitivity", request.onsets.sensitivity, 0.0, 1.0, "a number", command);
    request.onsets.minGapMs = numberWithin (parsed, "--min-gap", request.onsets.minGapMs, 0.0, 10000.0, "milliseconds", command);
    request.edits.fadeOutMs = numberWithin (parsed, "--slice-fade", request.edits.fadeOutMs, 0.0, SliceLimits::maxFadeOutMs,
                                            "milliseconds", command);
    request.edits.normaliseOn = levelsOption (parsed, request.edits.normaliseOn, command);
    return request;
}

std::optional<std::vector<juce::int64>> findCuts (const LoadedSample& sample, const SliceRequest& request, Console& console)
{
    auto found = CutFinder (sample).find (request);

    if (! found.found())
    {
        console.message (found.problem);
        return std::nullopt;
    }

    // cuts is a member of a local, which return would copy without the move.
    return std::move (found.cuts);
}

} // namespace Vesk::Cli
