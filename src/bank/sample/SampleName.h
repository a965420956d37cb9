#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** As much of a text as a sample or bank name holds: its first 8 characters. */
juce::String cutToNameLength (const juce::String& text);

/** The name with the number after it, the name cut so that both fit in a
    name: "break", 3 -> "break3"; "breakbeat", 3 -> "breakbe3". */
juce::String numberedName (const juce::String& name, int number);

/** Whether a text is longer than a sample or bank name may be. */
bool isLongerThanAName (const juce::String& text);

/** The sample name the module shows for a file: its name up to the first
    ".", at most 8 characters; empty when the name starts with a "." or has none. */
juce::String deriveSampleName (const juce::String& fileName);

/** Whether the name, followed by ".wav", is a file name that every system
    the card meets can store as it stands: one that JUCE keeps as a legal file
    name, holding no control character (FAT and exFAT store none), and not
    starting with "._" (such files are macOS's AppleDouble companions, which
    an export removes). */
bool isLegalSampleName (const juce::String& sampleName);

/** The sample name of a file found in a bank's channel folder: its name
    without the extension, at most 8 characters, so that exporting the bank
    again writes the file under the name it had. */
juce::String sampleNameInBank (const juce::File& file);

} // namespace Vesk
