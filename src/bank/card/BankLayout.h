#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Vesk
{

/** Where the parts of a bank lie on the card. */
namespace BankLayout
{
    /** The folder that the module reads the bank of a number from, in
        location: "Bank 7". It takes a number, not a text, so that no folder
        is named after a text that parseBankNumber refuses. */
    juce::File bankFolder (const juce::File& location, int number);

    /** The name of the file that holds the bank's name: "info.txt". */
    inline const juce::String infoFileName { "info.txt" };

    /** The name of a channel's folder, 1 to 8: "3". */
    juce::String channelFolderName (int channel);

    /** The channel, 1 to 8, whose folder a name is; none for any other name ("03", "9"). */
    std::optional<int> channelOfFolderName (const juce::String& folderName);

    /** The folder of a channel, 1 to 8, in the bank folder. */
    juce::File channelFolder (const juce::File& bankFolder, int channel);

    /** The sample name and ".wav", in a channel folder. */
    juce::File sampleFile (const juce::File& channelFolder, const juce::String& sampleName);

    /** The info file, in the bank folder. */
    juce::File infoFile (const juce::File& bankFolder);

    /** Writes the info file anew with the bank name alone, UTF-8, no line
        break added, and hands it to the device. Returns false when it could
        not be written whole. */
    bool writeBankInfo (const juce::File& infoFile, const juce::String& bankName);

    /** Whether the file is one of the hidden files that macOS leaves on a card
        and that the module mistakes for samples or banks: AppleDouble files
        ("._" and a name) and Finder's ".DS_Store". */
    bool isJunkForTheModule (const juce::File& file);

    /** The same, by the file's name. */
    bool isJunkName (const juce::String& fileName);
}

} // namespace Vesk
