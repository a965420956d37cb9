#pragma once

#include "bank/card/CardFiles.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace Vesk
{

/** A channel's sample as the module plays it. */
struct ListedSample
{
    int channel = 0;
    juce::String file;          ///< its file name (see CardFiles::shownName)
    double seconds = 0.0;       ///< as its header gives it; 0 when it has none that libsndfile reads
    juce::int64 bytes = 0;
};

struct ListedBank
{
    int number = 0;
    juce::String folderName;    ///< "Bank 7", or a name that differs in case alone
    juce::String name;          ///< its info.txt (see bankNameFromInfo); empty without one
    juce::int64 bytes = 0;      ///< every file in the bank folder
    std::vector<ListedSample> samples;
};

/** A problem as tolva check finds it, with the path it is about. */
struct CardProblem
{
    juce::String path;          ///< relative to the card; "." for the card itself
    juce::String text;
};

/** What is on a card, as the module would find it. */
struct CardListing
{
    bool readable = false;      ///< false when the folder cannot be read; nothing else is filled in
    bool readOnly = false;
    juce::int64 freeBytes = 0, totalBytes = 0;  ///< 0 where the file system tells none
    std::vector<ListedBank> banks;              ///< by number
    std::vector<CardProblem> problems;
};

/** Lists the banks 1 to 99 of a folder (a card's top folder, or any folder
    holding bank folders) as the module finds them: "Bank N", or a name that
    differs from it in case alone (a problem that check --fix mends). For
    each, its name and the file each channel plays (the first .wav in name
    order), read from headers only: nothing is decoded. A bank folder that is
    a symbolic link is a problem, not a bank. The problems are checkCard's.

    A card change cut off earlier is finished first, where the card may be
    written. Reads on the calling thread. */
CardListing listCard (const juce::File& card);

/** The bank folder of a number on a card: "Bank N", else one that differs in
    case alone; a link is one too (see CardFiles::Kind). */
struct FoundBankFolder
{
    std::string name;
    CardFiles::Kind kind = CardFiles::Kind::folder;
};

/** Every bank folder on the card, by number. */
std::map<int, FoundBankFolder> bankFoldersOn (const juce::File& card);

/** "8.9 kB", "1.1 MB", "31.9 GB": bytes in the units of a card's label (powers of 1000). */
juce::String shownBytes (juce::int64 bytes);

} // namespace Vesk
