#pragma once

#include "bank/convert/SampleEdits.h"
#include "bank/decode/LoadedSample.h"
#include "bank/format/ModuleFormat.h"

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

} // namespace Vesk
