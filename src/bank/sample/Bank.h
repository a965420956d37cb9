#pragma once

#include "bank/decode/LoadedSample.h"
#include "bank/format/ModuleFormat.h"
#include "bank/convert/SampleEdits.h"

#include <array>

namespace Vesk
{

/** One channel of a bank: its sample, if any, its name and how the export
    edits its sample. An empty slot has a name too, and the export checks it
    like the others. */
struct BankSlot
{
    BankSlot() = default;

    /** A slot filled as the export has always taken it: { sample, name }, unedited unless said. */
    BankSlot (std::shared_ptr<const LoadedSample> sampleToUse, juce::String nameToUse, SampleEdits editsToUse = {})
        : sample (std::move (sampleToUse)), name (std::move (nameToUse)), edits (std::move (editsToUse))
    {
    }

    std::shared_ptr<const LoadedSample> sample;
    juce::String name;
    SampleEdits edits;

    bool operator== (const BankSlot& other) const
    {
        return sample == other.sample && name == other.name && edits == other.edits;
    }

    bool operator!= (const BankSlot& other) const   { return ! operator== (other); }
};

/** What the module reads as one bank: eight channels, a number and a name.
    The number is kept as the text the user typed, which may name no bank
    yet; parseBankNumber says which bank it names, and the export refuses a
    text that names none. */
struct Bank
{
    /** A bank as the window starts: every slot empty, named "Chan 1" to "Chan 8". */
    Bank();

    /** The slot of a channel, numbered 1 to 8 as on the module. */
    BankSlot& channel (int number)                 { return slots[(size_t) number - 1]; }
    const BankSlot& channel (int number) const     { return slots[(size_t) number - 1]; }

    std::array<BankSlot, ModuleFormat::numChannels> slots;
    juce::String numberText { "1" };
    juce::String name { "BankName" };

    bool operator== (const Bank& other) const
    {
        return slots == other.slots && numberText == other.numberText && name == other.name;
    }

    bool operator!= (const Bank& other) const   { return ! operator== (other); }
};

/** The name an empty slot has before the user gives it one. */
juce::String defaultSlotName (int channel);

/** Where several files placed on one slot go: that slot (0 to 7), then the
    slots after it that are not filled, in order. One slot per file that
    fits, in the order of the files; the files beyond the result's size do
    not fit. */
juce::Array<int> slotsForFiles (const std::array<bool, ModuleFormat::numChannels>& filled, int firstSlot, int numFiles);

/** What one of several things placed together on the slots is: a file for
    a slot, or a bank folder or session file, which replaces the whole bank. */
enum class PlacedItem
{
    audioFile,
    bankFolder,
    session
};

/** What a path placed on the slots is taken for: a folder for a bank
    folder, a file with the session extension for a session, any other file
    for an audio file (opening or loading it says when it is none). */
PlacedItem placedItemOf (const juce::File&);

/** Whether a path is worth accepting when dragged onto the slots: a bank
    folder, a session, or a file in a format that loading reads. */
bool isWorthPlacing (const juce::File&);

/** What things placed together (the command line's, a drop's) become, as
    indexes into them. The window shows one bank at a time: the first bank
    folder or session is opened, and the others are refused. The audio files
    wait until it has been read and then fill its empty slots (see
    emptySlotsForFiles); with nothing to open, they are placed as
    slotsForFiles says. */
struct PlacementPlan
{
    int toOpen = -1;
    juce::Array<int> audioFiles;
    juce::Array<int> notOpened;

    bool operator== (const PlacementPlan& other) const
    {
        return toOpen == other.toOpen && audioFiles == other.audioFiles && notOpened == other.notOpened;
    }
};

PlacementPlan planPlacement (const juce::Array<PlacedItem>& items);

/** Where files go into a bank just opened: its empty slots (0 to 7), in
    order, one per file that fits; the files beyond the result's size do not
    fit. */
juce::Array<int> emptySlotsForFiles (const std::array<bool, ModuleFormat::numChannels>& filled, int numFiles);

} // namespace Vesk
