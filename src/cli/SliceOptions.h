#pragma once

#include "CommandLine.h"

#include "bank/slice/CutFinder.h"

namespace Vesk::Cli
{

/** What --slice and the options that go with it ask for. */
struct SliceRequest : SliceMethod
{
    SliceEdits edits;
};

/** --slice METHOD, --sensitivity S and --min-gap MS: how info and export find the cuts. */
const std::vector<OptionSpec>& sliceFindingOptions();

/** --slice-fade MS and --slice-levels loop|each: how export turns the slices into slots. */
const std::vector<OptionSpec>& sliceEditOptions();

/** The slicing asked for, or none without --slice. Throws UsageError for a
    value out of range, or for an option of slicing given without --slice
    (or, for --sensitivity and --min-gap, without --slice onsets). */
std::optional<SliceRequest> parseSliceRequest (const ParsedArguments&, const juce::String& command);

/** The cuts of the sample, every one, whatever the number of slots. None when
    there are none, or the sample cannot be read, after saying so on the
    console ("no onset found" for onsets). */
std::optional<std::vector<juce::int64>> findCuts (const LoadedSample&, const SliceRequest&, Console&);

} // namespace Vesk::Cli
