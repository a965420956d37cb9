#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Texts typed as a bank number, with the bank each names and the folder an
    export of it writes. Every part of the program that takes a number (the
    window's field, the core's export, tolva export --number, tolva check, the
    reading of a bank) must agree with this table. */
namespace BankNumberCases
{
    struct Case
    {
        const char* text;
        std::optional<int> number;  ///< none: the text names no bank, and an export of it writes nothing
        const char* folder;         ///< the bank folder an export writes; null where it writes none
    };

    /** The window's number field holds at most 2 characters: the longer texts
        reach only tolva and the core. */
    inline const Case cases[] = {
        { "1",    1,            "Bank 1" },
        { "7",    7,            "Bank 7" },
        { "07",   7,            "Bank 7" },
        { "99",   99,           "Bank 99" },
        { "007",  7,            "Bank 7" },
        { "0",    std::nullopt, nullptr },
        { "00",   std::nullopt, nullptr },
        { "",     std::nullopt, nullptr },
        { "100",  std::nullopt, nullptr },
        { "-7",   std::nullopt, nullptr },
        { "+7",   std::nullopt, nullptr },
        { " 7",   std::nullopt, nullptr },
        { "7 ",   std::nullopt, nullptr },
        { "7a",   std::nullopt, nullptr },
        { "x",    std::nullopt, nullptr },
        { "1.5",  std::nullopt, nullptr },
    };

    /** The status line's words, and tolva's, for an export of a text that names no bank. */
    inline const juce::String badNumberStatus { "Export fail. Bad bank number" };
}
