#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace Vesk
{

/** What every part of the program takes for a bank number, and the folder
    that the module reads a bank from. One rule, so that no part writes a
    folder that the module never reads, nor reads a number that another part
    refuses. */

/** The number a text names: digits only, leading zeros dropped, 1 to
    ModuleFormat::maxBankNumber ("07" gives 7). None for anything else: "",
    "0", "100", signs, spaces, letters. */
std::optional<int> parseBankNumber (const juce::String& text);

/** Whether the module has a bank of this number. */
bool isBankNumber (int number);

/** The name of the folder that the module reads the bank of a number from,
    e.g. "Bank 7". The number must be one (see isBankNumber). */
juce::String bankFolderName (int number);

/** The number that a folder's name gives when a bank is opened from it:
    "Bank " and a text that parseBankNumber takes, so that a folder of an
    older export, "Bank 07", opens as bank 7. */
std::optional<int> bankNumberInFolderName (const juce::String& folderName);

/** The number of a folder that the module reads as a bank: one named exactly
    bankFolderName of it. "Bank 07" is none: the module reads "Bank 7". */
std::optional<int> moduleBankNumber (const juce::String& folderName);

/** The number of a folder that FAT and exFAT, which take names that differ
    in case alone for one, find as that bank: "bank 7" and "BANK 7" give 7,
    as "Bank 7" does. */
std::optional<int> bankNumberIgnoringCase (const juce::String& folderName);

/** What every bank folder's name starts with. */
inline const juce::String bankFolderPrefix { "Bank " };

/** The characters a bank number is written with. */
inline const juce::String bankNumberCharacters { "0123456789" };

/** How many digits the highest bank number has: a field for the number
    takes no more. */
int maxBankNumberDigits();

/** What a field for the bank number asks for: "This should be a number
    between 1 and 99". */
juce::String bankNumberHint();

} // namespace Vesk
