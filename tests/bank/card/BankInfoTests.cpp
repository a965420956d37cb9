/*
 * Writes info files through writeBankInfo and compares the raw bytes on disk, since reading them
 * as text could hide a byte-order mark or a changed line break. It also checks that a rewrite
 * leaves neither old bytes nor a spare file behind, and that a missing folder makes the write fail
 * instead of being created.
 */
#include "bank/card/BankLayout.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<juce::uint8> bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        // For an empty file the size is 0, so both iterators are equal and the vector comes out
        // empty.
        const auto* p = static_cast<const juce::uint8*> (data.getData());
        return { p, p + data.getSize() };
    }
}

TEST (BankInfo, HoldsTheBankNameAloneByteForByte)
{
    struct Case { const char* description; juce::String name; std::vector<juce::uint8> bytes; };
    const Case cases[] = {
        { "plain text, no line break added",  "Ab 12",                          { 'A', 'b', ' ', '1', '2' } },
        { "UTF-8 without a byte-order mark",  juce::String::fromUTF8 ("\xc3\xa9"), { 0xc3, 0xa9 } },
        { "an empty name gives an empty file", "",                               {} },
        { "characters no file name may hold", "a/b:c,d",                        { 'a', '/', 'b', ':', 'c', ',', 'd' } },
        { "a line break is written as CR LF", "a\nb",                           { 'a', '\r', '\n', 'b' } },
    };

    TestFixtures::ScopedTempFolder temp;
    const auto info = temp.getChildFile ("info.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // deleteFile also succeeds when there is nothing to delete, as in the first round; later
        // it ensures that the bytes come from a new file.
        ASSERT_TRUE (info.deleteFile());
        EXPECT_TRUE (Vesk::BankLayout::writeBankInfo (info, c.name));
        EXPECT_TRUE (info.existsAsFile());
        EXPECT_EQ (bytesOf (info), c.bytes);
    }
}

TEST (BankInfo, AShorterNameReplacesALongerOneWhole)
{
    TestFixtures::ScopedTempFolder temp;
    const auto info = temp.getChildFile ("info.txt");

    ASSERT_TRUE (Vesk::BankLayout::writeBankInfo (info, "LongName"));
    ASSERT_TRUE (Vesk::BankLayout::writeBankInfo (info, "Ab"));

    EXPECT_EQ (bytesOf (info), (std::vector<juce::uint8> { 'A', 'b' }));
    // One entry means that no temporary was left beside info.txt.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (BankInfo, WithoutItsFolderNothingIsWritten)
{
    TestFixtures::ScopedTempFolder temp;
    const auto info = temp.getChildFile ("Bank 1/info.txt");

    EXPECT_FALSE (Vesk::BankLayout::writeBankInfo (info, "BankName"));
    EXPECT_FALSE (info.getParentDirectory().exists());
}
