/*
 * Turns file names into sample names and checks whether a name can be stored as a file. The
 * functions that shorten a name all hold to ModuleFormat::maxNameLength, and none of them keeps
 * any state.
 */
#include "bank/sample/SampleName.h"

#include "bank/format/ModuleFormat.h"

namespace Vesk
{

namespace
{
    /** FAT and exFAT store no character below the space. */
    bool hasControlCharacter (const juce::String& text)
    {
        for (auto c : text)
            if (c < 0x20)
                return true;

        return false;
    }
}

juce::String cutToNameLength (const juce::String& text)
{
    return text.substring (0, ModuleFormat::maxNameLength);
}

juce::String numberedName (const juce::String& name, int number)
{
    const auto suffix = juce::String (number);
    // The number keeps all its digits and the name gives way: with a limit of 8, "breakbeat" and
    // 12 give "breakb12". The jmax stops the cut from going below zero.
    return name.substring (0, juce::jmax (0, ModuleFormat::maxNameLength - suffix.length())) + suffix;
}

bool isLongerThanAName (const juce::String& text)
{
    return text.length() > ModuleFormat::maxNameLength;
}

juce::String deriveSampleName (const juce::String& fileName)
{
    const auto firstDot = fileName.indexOfChar ('.');

    if (firstDot <= 0)
        return {};

    return cutToNameLength (fileName.substring (0, firstDot));
}

bool isLegalSampleName (const juce::String& sampleName)
{
    const auto fileName = sampleName + ".wav";
    return juce::File::createLegalFileName (fileName) == fileName
           && ! hasControlCharacter (sampleName)
           && ! sampleName.startsWith ("._");
}

juce::String sampleNameInBank (const juce::File& file)
{
    // Not File::getFileNameWithoutExtension: it keeps ".wav" whole, the file
    // that an empty sample name gives.
    const auto fileName = file.getFileName();
    const auto lastDot = fileName.lastIndexOfChar ('.');
    // The last dot counts here, the first one in deriveSampleName(): "kick.v2.wav" gives "kick.v2"
    // here and "kick" there.
    return cutToNameLength (fileName.substring (0, lastDot >= 0 ? lastDot : fileName.length()));
}

} // namespace Vesk
