/*
 * Turns text into bank numbers and bank numbers into folder names, with
 * ModuleFormat::maxBankNumber setting the range, the digit limit and the hint alike. The folder
 * name readers cut off the prefix, pass the rest to parseBankNumber and differ in how closely the
 * name must match bankFolderName afterwards.
 */
#include "bank/card/BankNumber.h"

#include "bank/format/ModuleFormat.h"

namespace Vesk
{

std::optional<int> parseBankNumber (const juce::String& text)
{
    // Without its zeros "007" counts as one digit; "0" becomes empty, reads as 0 and fails
    // isBankNumber.
    const auto significant = text.trimCharactersAtStart ("0");

    // The length is checked before the value: a long run of digits would overflow it.
    if (text.isEmpty() || ! text.containsOnly (bankNumberCharacters) || significant.length() > maxBankNumberDigits())
        return std::nullopt;

    const auto number = significant.getIntValue();
    return isBankNumber (number) ? std::optional<int> (number) : std::nullopt;
}

bool isBankNumber (int number)
{
    return number >= 1 && number <= ModuleFormat::maxBankNumber;
}

int maxBankNumberDigits()
{
    return juce::String (ModuleFormat::maxBankNumber).length();
}

juce::String bankNumberHint()
{
    return "This should be a number between 1 and " + juce::String (ModuleFormat::maxBankNumber);
}

juce::String bankFolderName (int number)
{
    jassert (isBankNumber (number));
    return bankFolderPrefix + juce::String (number);
}

std::optional<int> bankNumberInFolderName (const juce::String& folderName)
{
    if (! folderName.startsWith (bankFolderPrefix))
        return std::nullopt;

    return parseBankNumber (folderName.substring (bankFolderPrefix.length()));
}

std::optional<int> moduleBankNumber (const juce::String& folderName)
{
    const auto number = bankNumberInFolderName (folderName);
    // The name is rebuilt and compared because parsing drops zeros: "Bank 07" gives 7, whose
    // folder name is "Bank 7", so it is turned down.
    return number && folderName == bankFolderName (*number) ? number : std::nullopt;
}

std::optional<int> bankNumberIgnoringCase (const juce::String& folderName)
{
    if (! folderName.startsWithIgnoreCase (bankFolderPrefix))
        return std::nullopt;

    const auto number = parseBankNumber (folderName.substring (bankFolderPrefix.length()));
    return number && folderName.equalsIgnoreCase (bankFolderName (*number)) ? number : std::nullopt;
}

} // namespace Vesk
