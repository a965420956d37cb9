/*
 * Tables of cases drive two functions: planPlacement, which sorts a list of items into one to
 * open, audio files to place and items left unopened, and emptySlotsForFiles, which picks the
 * slots for a number of files. Short strings stand for items and slots, and helpers turn them into
 * the argument types. Both functions answer with zero-based indices.
 */
#include "bank/sample/Placement.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<int> asVector (const juce::Array<int>& values)
    {
        // The iterators are int pointers, which do not convert to int, so the braces pick the
        // range constructor and not a list of two elements.
        return { values.begin(), values.end() };
    }

    /** Items written one letter each: a for an audio file, b for a bank folder, s for a session. */
    juce::Array<Vesk::PlacedItem> itemsFrom (const std::string& letters)
    {
        juce::Array<Vesk::PlacedItem> items;

        for (const auto letter : letters)
            items.add (letter == 'b' ? Vesk::PlacedItem::bankFolder
                                     : letter == 's' ? Vesk::PlacedItem::session : Vesk::PlacedItem::audioFile);

        return items;
    }

    /** Slots written one character each, slot 1 first: x filled, . empty. */
    std::array<bool, Vesk::ModuleFormat::numChannels> filledFrom (const std::string& slots)
    {
        std::array<bool, Vesk::ModuleFormat::numChannels> filled {};

        // Runs over the array's size, not the string's, so a case must write a character for each
        // slot.
        for (size_t i = 0; i < filled.size(); ++i)
            filled[i] = slots[i] == 'x';

        return filled;
    }
}

TEST (Placement, TheFirstBankOrSessionIsOpenedAndTheAudioFilesWaitForIt)
{
    struct Case { const char* description; std::string items; int toOpen; std::vector<int> audioFiles, notOpened; };
    // In "babsa", item 0 is opened, the audio files are 1 and 4, and the later bank 2 and session
    // 3 are not opened. A toOpen of -1 means there is nothing to open.
    const Case cases[] = {
        { "audio files alone are placed",                  "aa",    -1, { 0, 1 },    {} },
        { "a bank folder alone is opened",                 "b",      0, {},          {} },
        { "a session alone is opened",                     "s",      0, {},          {} },
        { "files before the folder still go into it",      "aab",    2, { 0, 1 },    {} },
        { "files around a session, in their order",        "asa",    1, { 0, 2 },    {} },
        { "the first of several banks is opened",          "babsa",  0, { 1, 4 },    { 2, 3 } },
        { "a session before a folder wins",                "sb",     0, {},          { 1 } },
        { "nothing named, nothing done",                   "",      -1, {},          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto plan = Vesk::planPlacement (itemsFrom (c.items));
        EXPECT_EQ (plan.toOpen, c.toOpen);
        EXPECT_EQ (asVector (plan.audioFiles), c.audioFiles);
        EXPECT_EQ (asVector (plan.notOpened), c.notOpened);
    }
}

TEST (Placement, FilesFillTheEmptySlotsOfTheOpenedBankInOrder)
{
    struct Case { const char* description; std::string slots; int numFiles; std::vector<int> expected; };
    // "x.x....." has its first holes at indices 1, 3 and 4. When holes run out the result is
    // shorter than numFiles: four files and two holes give { 6, 7 }.
    const Case cases[] = {
        { "an empty bank takes them from slot 1",      "........", 3, { 0, 1, 2 } },
        { "filled slots are passed over, not replaced", "x.x.....", 3, { 1, 3, 4 } },
        { "files beyond the empty slots do not fit",   "xxxxxx..", 4, { 6, 7 } },
        { "a full bank takes none",                    "xxxxxxxx", 2, {} },
        { "a hole at the end is found",                "xxxxxxx.", 1, { 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_EQ (asVector (Vesk::emptySlotsForFiles (filledFrom (c.slots), c.numFiles)), c.expected);
    }
}
