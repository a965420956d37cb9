#pragma once

#include "bank/card/CardFiles.h"

#include <juce_core/juce_core.h>

#include <map>

#include <vector>

namespace Vesk
{

/** Something on a card that the module would read wrongly, or not at all. */
struct CardFinding
{
    juce::File file;        ///< the file or folder it is about
    juce::String problem;   ///< in plain words, e.g. "48000 Hz, not 44100 Hz"
    bool isJunk = false;    ///< a hidden file of BankLayout::isJunkForTheModule, which removing fixes

    /** The staging folder of an export cut off midway (see BankStaging), which
        finishInterruptedExport fixes. */
    bool isInterruptedExport = false;

    /** A card change cut off midway (see CardChange.h), which finishInterruptedCardChange fixes. */
    bool isInterruptedCardChange = false;

    /** The number of a bank folder whose name differs from the module's in case
        alone ("bank 7"), which naming it "Bank 7" fixes; 0 for any other finding. */
    int misnamedBank = 0;
};

/** What checking a card, or one bank folder of it, found. */
struct CardCheckResult
{
    /** The folder to show the findings' paths from, so that they start at the bank folder. */
    juce::File shownFrom;

    /** In the order of their paths, a file's own findings in the order found. */
    std::vector<CardFinding> findings;

    int numBanks = 0;
    int numSamples = 0;

    /** What was read of each bank folder's files, by the folder's full path,
        so that a listing of the card need not read them again. */
    std::map<juce::String, CardFiles::Tree> bankTrees;
};

/** What keeps a sample file from being one that the module reads: a RIFF
    WAVE file of plain PCM, 1 channel, 44100 Hz, 16 bits, with its data
    whole. One problem a line, e.g. "48000 Hz, not 44100 Hz"; none when the
    file is fine. Reads the file's header from the stream, at its start, on
    the calling thread. */
juce::StringArray checkModuleSample (juce::InputStream& stream);

/** Checks a card, or a bank folder (a folder named "Bank " and something), as
    the module reads it:
    - bank folders "Bank 1" to "Bank 99", each with an info.txt holding its
      name (UTF-8, no line break, at most 8 characters) and channel folders
      "1" to "8";
    - in each channel folder one .wav file in the module's format, named with
      at most 8 characters;
    - hidden files that confuse the module, in the card's top folder and
      anywhere in its bank folders;
    - exports and card changes cut off midway, and what finishing them will do;
    - bank folders that are symbolic links, and links inside bank folders,
      which tolva never writes through;
    - bank folders named "Bank N" but for case, which FAT and exFAT take for
      that bank.
    Other files and folders on a card are left out: a card may hold more than
    banks. Reads only, on the calling thread. */
CardCheckResult checkCard (const juce::File& cardOrBankFolder);

} // namespace Vesk
