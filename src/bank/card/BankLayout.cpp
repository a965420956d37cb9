#include "bank/card/BankLayout.h"

#include "bank/card/BankNumber.h"
#include "bank/card/DeviceSync.h"

namespace Vesk::BankLayout
{

juce::File bankFolder (const juce::File& location, int number)
{
    return location.getChildFile (bankFolderName (number));
}

juce::File channelFolder (const juce::File& bank, int channel)
{
    return juce::File (bank.getFullPathName() + "/" + juce::String (channel) + "/");
}

juce::File sampleFile (const juce::File& channel, const juce::String& sampleName)
{
    return juce::File (channel.getFullPathName() + "/" + sampleName + ".wav");
}

juce::File infoFile (const juce::File& bank)
{
    return juce::File (bank.getFullPathName() + "/info.txt");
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
    return name.startsWith ("._") || name == ".DS_Store";
}

} // namespace Vesk::BankLayout
