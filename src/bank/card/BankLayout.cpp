/*
 * Builds the paths of a bank's parts by joining names to the folder above them, and recognises
 * part and junk names from text alone. Only writeBankInfo writes to the card.
 */
#include "bank/card/BankLayout.h"

#include "bank/card/BankNumber.h"
#include "bank/card/DeviceSync.h"
#include "bank/format/ModuleFormat.h"

namespace Vesk::BankLayout
{

juce::File bankFolder (const juce::File& location, int number)
{
    return location.getChildFile (bankFolderName (number));
}

juce::String channelFolderName (int channel)
{
    return juce::String (channel);
}

std::optional<int> channelOfFolderName (const juce::String& folderName)
{
    // Comparing with each name that channelFolderName makes, instead of parsing digits, turns down
    // near misses such as "3 " or "+3".
    for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
        if (folderName == channelFolderName (channel))
            return channel;

    return std::nullopt;
}

juce::File channelFolder (const juce::File& bank, int channel)
{
    return juce::File (bank.getFullPathName() + "/" + channelFolderName (channel) + "/");
}

juce::File sampleFile (const juce::File& channel, const juce::String& sampleName)
{
    return juce::File (channel.getFullPathName() + "/" + sampleName + ".wav");
}

juce::File infoFile (const juce::File& bank)
{
    return juce::File (bank.getFullPathName() + "/" + infoFileName);
}

bool writeBankInfo (const juce::File& info, const juce::String& bankName)
{
    return writeTextToDevice (info, bankName);
}

bool isJunkForTheModule (const juce::File& file)
{
    return isJunkName (file.getFileName());
}

bool isJunkName (const juce::String& name)
{
    // Only the start is tested for "._", so "._kick.wav" is junk despite its audio extension.
    return name.startsWith ("._") || name == ".DS_Store";
}

} // namespace Vesk::BankLayout
