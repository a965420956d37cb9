/*
 * Derives sample names from file names and checks names for use as files.
 */
#include "SampleName.h"

#include "ModuleFormat.h"

namespace Vesk
{

juce::String deriveSampleName (const juce::String& fileName)
{
    const auto firstDot = fileName.indexOfChar ('.');

    if (firstDot <= 0)
        return {};

    return fileName.substring (0, juce::jmin (firstDot, ModuleFormat::maxNameLength));
}

bool isLegalSampleName (const juce::String& sampleName)
{
    const auto fileName = sampleName + ".wav";
    // createLegalFileName removes or shortens what it does not accept, so an unchanged result
    // means legal.
    return juce::File::createLegalFileName (fileName) == fileName;
}

} // namespace Vesk
