#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** Where the parts of a bank lie on the card. Paths are joined as text, so
    that the bank number is used exactly as it stands, an empty one included. */
namespace BankLayout
{
    /** "Bank " and the number text, in location. */
    juce::File bankFolder (const juce::File& location, const juce::String& numberText);

    /** The folder of a channel, 1 to 8, in the bank folder. */
    juce::File channelFolder (const juce::File& bankFolder, int channel);

    /** The sample name and ".wav", in a channel folder. */
    juce::File sampleFile (const juce::File& channelFolder, const juce::String& sampleName);

    /** "info.txt", in the bank folder. */
    juce::File infoFile (const juce::File& bankFolder);

    /** Replaces the info file with the bank name alone, UTF-8, no line break
        added. Returns false when it could not be written. */
    bool writeBankInfo (const juce::File& infoFile, const juce::String& bankName);

    /** Whether a file is one that macOS leaves on a card and the module takes
        for a sample or a folder: AppleDouble companions ("._" and a name) and
        ".DS_Store" folder settings. */
    bool isJunkForTheModule (const juce::File& file);
}

} // namespace Vesk
