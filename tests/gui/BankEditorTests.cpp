/*
 * Checks the bank editor window from the outside: its starting texts, fixed layout, painted
 * background, what its two text fields accept, and what the status line shows after loads and
 * exports. One fixture builds a new window for each test, so no text or loaded sample passes from
 * one test to the next. A second fixture adds a temporary folder, fills it with good and bad
 * files, and reads the outcome back from the status label.
 */
#include "TolvaAppWindow.h"
#include "LabelEditing.h"
#include "SlotTestHelpers.h"
#include "EditorTestHelpers.h"
#include "TestFixtures.h"
#include "TolvaColours.h"

#include <gtest/gtest.h>

using namespace LabelEditing;

//==============================================================================
class BankEditor : public testing::Test
{
protected:
    // Google Test constructs the fixture anew for each test, so this window always begins in its
    // starting state.
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
};

TEST_F (BankEditor, StartsWithItsTextsNamesAndTooltips)
{
    EXPECT_EQ (editor.bankNameLabel.getName(), "bankname");
    EXPECT_EQ (editor.bankNameLabel.getText(), "BankName");
    EXPECT_EQ (editor.bankNameLabel.getTooltip(), "Name the bank");
    EXPECT_EQ (editor.bankNumberLabel.getName(), "banknumber");
    EXPECT_EQ (editor.bankNumberLabel.getText(), "1");
    EXPECT_EQ (editor.bankNumberLabel.getTooltip(), "This should be a number between 1 and 99");
    EXPECT_EQ (editor.bankNameCaptionLabel.getName(), "lBN");
    EXPECT_EQ (editor.bankNameCaptionLabel.getText(), "Bank name:");
    EXPECT_EQ (editor.bankNumberCaptionLabel.getName(), "lBN2");
    EXPECT_EQ (editor.bankNumberCaptionLabel.getText(), "Bank number:");
    EXPECT_EQ (editor.statusLabel.getText(), "");
    EXPECT_EQ (editor.exportButton.getButtonText(), "Export");
    EXPECT_EQ (editor.exportButton.getTooltip(), "Browse for export location");

    for (size_t i = 0; i < editor.slots.size(); ++i)
    {
        // Channels are counted from 1 and slots from 0: slot 0 must show "1:" and "Chan 1". A slot
        // on its own starts with other texts, so these come from the editor.
        const auto channel = juce::String ((int) i + 1);
        SCOPED_TRACE ("slot " + channel);
        EXPECT_EQ (editor.slots[i].channelLabel.getText(), channel + ":");
        EXPECT_EQ (editor.slots[i].sampleNameLabel.getText(), "Chan " + channel);
        EXPECT_FALSE (editor.slots[i].playButton.isEnabled());
        EXPECT_EQ (editor.slots[i].readerSource, nullptr);
    }
}

TEST_F (BankEditor, OnlyTheFieldsAreEditableWithASingleClick)
{
    for (auto* label : { &editor.bankNameLabel, &editor.bankNumberLabel })
    {
        EXPECT_TRUE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
        // Text typed into a field has to survive a click elsewhere, as losing focus keeps the
        // change.
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
    }

    for (auto* label : { &editor.bankNameCaptionLabel, &editor.bankNumberCaptionLabel, &editor.statusLabel })
        EXPECT_FALSE (label->isEditable());
}

TEST_F (BankEditor, LaysOutItsChildrenAtFixedPlaces)
{
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 532, 719));

    // Slots are 254 by 154 with gaps of 8: the second column starts at 8 + 254 + 8 = 270 and the
    // second row at 8 + 154 + 8 = 170. The last row ends at 648, which puts the captions at 656,
    // and the fields end at 711, 8 above the window's height of 719.
    const juce::Rectangle<int> expectedSlots[] = {
        { 8, 8, 254, 154 },   { 270, 8, 254, 154 },
        { 8, 170, 254, 154 }, { 270, 170, 254, 154 },
        { 8, 332, 254, 154 }, { 270, 332, 254, 154 },
        { 8, 494, 254, 154 }, { 270, 494, 254, 154 },
    };

    // The loop runs to the number of slots, so the table above needs an entry for each of them.
    for (size_t i = 0; i < editor.slots.size(); ++i)
        EXPECT_EQ (editor.slots[i].getBounds(), expectedSlots[i]) << "slot " << i;

    EXPECT_EQ (editor.bankNumberCaptionLabel.getBounds(), juce::Rectangle<int> (8, 656, 160, 20));
    EXPECT_EQ (editor.bankNumberLabel.getBounds(), juce::Rectangle<int> (8, 676, 160, 35));
    EXPECT_EQ (editor.bankNameCaptionLabel.getBounds(), juce::Rectangle<int> (173, 656, 160, 20));
    EXPECT_EQ (editor.bankNameLabel.getBounds(), juce::Rectangle<int> (173, 676, 160, 35));
    EXPECT_EQ (editor.statusLabel.getBounds(), juce::Rectangle<int> (364, 656, 160, 20));
    EXPECT_EQ (editor.exportButton.getBounds(), juce::Rectangle<int> (364, 676, 160, 35));
}

TEST_F (BankEditor, EveryChildIsVisible)
{
    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child->isVisible()) << child->getName();

    // eight slots, four labels of the bank, the status line, the button and the tooltip window
    EXPECT_EQ (editor.getNumChildComponents(), 15);
}

TEST_F (BankEditor, PaintsAnOpaqueWhitePanel)
{
    // The three points lie where no child covers the panel: the top left margin, the gap between
    // the columns (x from 262 to 270) and the strip below the bottom row (from y 711). They show
    // what the window itself paints, and the leading ff of the expected value also demands full
    // opacity.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (266, 400).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (350, 715).getARGB(), 0xffffffffu);
}

//==============================================================================
TEST_F (BankEditor, BankNameAcceptsAtMostEightCharactersOfAnyKind)
{
    // The limit applies to the text that results, after the selection is taken out. With "Name"
    // selected in "BankName" four characters remain, so "Kits!" is cut to "Kits". The accented
    // case has eight characters but ten UTF-8 bytes, which shows that characters are counted.
    const TypingCase cases[] = {
        { "full field refuses a ninth character", "BankName", { 8, 8 }, "X", false, "BankName" },
        { "typing replaces a selection",          "BankName", { 0, 4 }, "Drum", false, "DrumName" },
        { "selection makes room under the limit", "BankName", { 4, 8 }, "Kits!", false, "BankKits" },
        { "empty field takes eight",              "",         { 0, 0 }, "abcdefghij", false, "abcdefgh" },
        { "paste is cut at the limit",            "Ab",       { 2, 2 }, " 12/:xyzuvw", true, "Ab 12/:x" },
        { "paste over everything",                "BankName", { 0, 8 }, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 2026"), true, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 2026") },
        { "all may be deleted",                   "BankName", { 0, 8 }, "", true, "" },
    };

    for (const auto& c : cases)
        checkTyping (editor.bankNameLabel, c);
}

TEST_F (BankEditor, BankNumberAcceptsAtMostTwoDigits)
{
    // Unwanted characters are dropped before the limit is applied: "a7b-0c9" holds the digits 7, 0
    // and 9, and the first two give "70". There is no range check while typing, so "0", "00" and
    // an empty field all stand, although the tooltip asks for 1 to 99.
    const TypingCase cases[] = {
        { "a second digit",               "1",  { 1, 1 }, "2", false, "12" },
        { "a third digit is refused",     "12", { 2, 2 }, "3", false, "12" },
        { "letters and signs are refused", "",  { 0, 0 }, "a-+ .x", false, "" },
        { "digits out of a mixed paste",  "",   { 0, 0 }, "a7b-0c9", true, "70" },
        { "zero is accepted",             "1",  { 0, 1 }, "0", false, "0" },
        { "double zero is accepted",      "",   { 0, 0 }, "00", false, "00" },
        { "a selection is replaced",      "12", { 0, 2 }, "99", true, "99" },
        { "the field may be emptied",     "12", { 0, 2 }, "", true, "" },
    };

    for (const auto& c : cases)
        checkTyping (editor.bankNumberLabel, c);
}

TEST_F (BankEditor, EditorsGetTheirIndents)
{
    for (auto* label : { &editor.bankNameLabel, &editor.bankNumberLabel })
    {
        auto& textEditor = openEditor (*label);
        EXPECT_EQ (textEditor.getLeftIndent(), 8);
        EXPECT_EQ (textEditor.getTopIndent(), 7);
        // Closing the editor deletes it, so the indents have to be read before this call.
        label->hideEditor (true);
    }
}

// The filter belongs to the text editor that opens on the label, and setText goes past it. Code
// that reads the number can therefore meet letters or more than two digits.
TEST_F (BankEditor, TextsSetByTheProgramAreNotFiltered)
{
    editor.bankNumberLabel.setText ("123abc", juce::dontSendNotification);
    EXPECT_EQ (editor.bankNumberLabel.getText(), "123abc");
}

//==============================================================================
class BankEditorStatus : public BankEditor
{
protected:
    TestFixtures::ScopedTempFolder temp;

    juce::File writeSample (const juce::String& fileName)
    {
        const auto file = temp.getChildFile (fileName);
        TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 2000, 0.5f), 44100.0);
        return file;
    }

    juce::File writeText (const juce::String& fileName)
    {
        const auto file = temp.getChildFile (fileName);
        // EXPECT is needed here, since the ASSERT macros return without a value and do not compile
        // in a function that returns a file.
        EXPECT_TRUE (file.replaceWithText ("no sound in here"));
        return file;
    }

    juce::String status() const     { return editor.statusLabel.getText(); }
    juce::Colour statusColour() const { return editor.statusLabel.findColour (juce::Label::textColourId); }
};

TEST_F (BankEditorStatus, ARefusedFileNamesItselfAndTheReasonAndLeavesTheSlot)
{
    const auto kick = writeSample ("kick.wav");
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[2], kick));
    // Kept only to compare addresses: the same pointer after the refused load means that the
    // sample was not replaced.
    const auto* loaded = editor.slots[2].sample.get();

    // The helper returns true for a refused file too, so its result does not tell whether the load
    // succeeded; the status line does. The name ends in .wav, but the content is plain text.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[2], writeText ("notes.wav")));
    EXPECT_EQ (status(), "Load fail. notes.wav: not an audio file");
    EXPECT_EQ (statusColour(), TolvaColours::warning);
    EXPECT_EQ (editor.slots[2].sample.get(), loaded);
    EXPECT_EQ (editor.slots[2].sampleNameLabel.getText(), "kick");

    // This file was never written, so the reason differs from that of a file with the wrong
    // content, and the new message replaces the earlier one.
    ASSERT_TRUE (SlotTestHelpers::dropAndWait (editor.slots[5], juce::StringArray (temp.getChildFile ("gone.wav").getFullPathName())));
    EXPECT_EQ (status(), "Load fail. gone.wav: cannot be opened");
    EXPECT_EQ (editor.slots[5].sample, nullptr);
}

TEST_F (BankEditorStatus, TheNextSuccessfulLoadOrExportClearsALoadFailure)
{
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[0], writeText ("a.wav")));
    ASSERT_EQ (status(), "Load fail. a.wav: not an audio file");

    // The failure came from slot 0 and the success from slot 1: the status line is shared, and a
    // good load in another slot clears it.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[1], writeSample ("snare.wav")));
    EXPECT_EQ (status(), "");

    // A second failure is set up so that the export has a message to clear.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[0], writeText ("b.wav")));
    ASSERT_EQ (status(), "Load fail. b.wav: not an audio file");

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (editor, temp.getChildFile ("card")));
    EXPECT_EQ (status(), "");
}

// The counterpart of the test above: a load clears only load failures, so the editor has to tell
// the two kinds of message apart. The empty file passed as the destination is what makes the
// export fail.
TEST_F (BankEditorStatus, ASuccessfulLoadLeavesAnExportFailureShown)
{
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (editor, juce::File()));
    ASSERT_EQ (status(), "Export fail. Bad file path");

    ASSERT_TRUE (SlotTestHelpers::loadAndWait (editor.slots[0], writeSample ("kick.wav")));
    EXPECT_EQ (status(), "Export fail. Bad file path");
}
