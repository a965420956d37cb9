#pragma once

#include "bank/format/ModuleFormat.h"

#include <juce_core/juce_core.h>

#include <array>

namespace Vesk
{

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
