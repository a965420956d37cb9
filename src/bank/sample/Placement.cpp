/*
 * Decides where placed files go: placedItemOf sorts a path by kind, planPlacement splits the kinds
 * into one bank to open and the audio files, and two slot searches turn a file count into
 * zero-based slots.
 */
#include "bank/sample/Placement.h"

#include "bank/card/BankReading.h"
#include "bank/format/InputFormats.h"
#include "bank/session/Session.h"

namespace Vesk
{

juce::Array<int> slotsForFiles (const std::array<bool, ModuleFormat::numChannels>& filled, int firstSlot, int numFiles)
{
    juce::Array<int> slots;

    // The first slot is taken even when filled: with 2 and 3 filled, two files placed on 2 go to 2
    // and 4.
    for (int i = firstSlot; i < ModuleFormat::numChannels && slots.size() < numFiles; ++i)
        if (i == firstSlot || ! filled[(size_t) i])
            slots.add (i);

    return slots;
}

PlacementPlan planPlacement (const juce::Array<PlacedItem>& items)
{
    PlacementPlan plan;

    for (int i = 0; i < items.size(); ++i)
    {
        // A session, an audio file and a folder give toOpen 0, audioFiles {1} and notOpened {2}.
        if (items[i] == PlacedItem::audioFile)
            plan.audioFiles.add (i);
        else if (plan.toOpen < 0)
            plan.toOpen = i;
        else
            plan.notOpened.add (i);
    }

    return plan;
}

juce::Array<int> emptySlotsForFiles (const std::array<bool, ModuleFormat::numChannels>& filled, int numFiles)
{
    juce::Array<int> slots;

    for (int i = 0; i < ModuleFormat::numChannels && slots.size() < numFiles; ++i)
        if (! filled[(size_t) i])
            slots.add (i);

    return slots;
}

PlacedItem placedItemOf (const juce::File& file)
{
    // Tested before the extension, so a folder named like a session still counts as a folder.
    if (file.isDirectory())
        return PlacedItem::bankFolder;

    return file.hasFileExtension (SessionFormat::fileExtension) ? PlacedItem::session : PlacedItem::audioFile;
}

bool isWorthPlacing (const juce::File& file)
{
    switch (placedItemOf (file))
    {
        case PlacedItem::bankFolder:    return isBankFolder (file);
        case PlacedItem::session:       return true;
        case PlacedItem::audioFile:     return hasInputFileExtension (file);
    }

    return false;
}

} // namespace Vesk
