#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** The sample name the module shows for a file: its name up to the first
    ".", at most 8 characters; empty when the name starts with a "." or has none. */
juce::String deriveSampleName (const juce::String& fileName);

/** Whether the name, followed by ".wav", is a file name that every system
    the card meets can store as it stands. */
bool isLegalSampleName (const juce::String& sampleName);

} // namespace Vesk
