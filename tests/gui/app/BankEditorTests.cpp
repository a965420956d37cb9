/*
 * Checks the bank editor window, opened without audio output, first at rest and then in use: its
 * texts, its layout to the pixel, what the two bank fields let a user type, and how loads and
 * exports change the status line. The helpers that load and export wait for the end and return
 * true for refused files too, so the outcome is read from the status text and the slot. The status
 * text lives in the editor's model and is shared by the slots, while a slot keeps the refusal of
 * its own file.
 */
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "EditorTestHelpers.h"
#include "ImageChecks.h"
#include "LabelEditing.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using namespace LabelEditing;
using namespace Widgets;

//==============================================================================
class BankEditor : public testing::Test
{
protected:
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
};

TEST_F (BankEditor, StartsWithItsTextsNamesAndTooltips)
{
    EXPECT_EQ (bankNameLabelOf (editor).getName(), "bankname");
    EXPECT_EQ (bankNameLabelOf (editor).getText(), "BankName");
    EXPECT_EQ (bankNameLabelOf (editor).getTooltip(), "Name the bank");
    EXPECT_EQ (bankNumberLabelOf (editor).getName(), "banknumber");
    EXPECT_EQ (bankNumberLabelOf (editor).getText(), "1");
    EXPECT_EQ (bankNumberLabelOf (editor).getTooltip(), "This should be a number between 1 and 99");
    EXPECT_EQ (bankNameCaptionOf (editor).getName(), "lBN");
    EXPECT_EQ (bankNameCaptionOf (editor).getText(), "Bank name:");
    EXPECT_EQ (bankNumberCaptionOf (editor).getName(), "lBN2");
    EXPECT_EQ (bankNumberCaptionOf (editor).getText(), "Bank number:");
    EXPECT_EQ (statusLabelOf (editor).getText(), "");
    EXPECT_EQ (exportButtonOf (editor).getButtonText(), "Export");
    EXPECT_EQ (exportButtonOf (editor).getTooltip(), "Browse for export location");

    for (int i = 0; i < Vesk::TolvaAppWindow::numSlots; ++i)
    {
        // Slots are counted from 0 here and channels from 1 on screen: slot 0 shows "1:" and "Chan
        // 1".
        const auto channel = juce::String (i + 1);
        SCOPED_TRACE ("slot " + channel);
        EXPECT_EQ (channelLabelOf (slotOf (editor, i)).getText(), channel + ":");
        EXPECT_EQ (sampleNameLabelOf (slotOf (editor, i)).getText(), "Chan " + channel);
        EXPECT_FALSE (playButtonOf (slotOf (editor, i)).isEnabled());
        EXPECT_EQ (slotOf (editor, i).getPreview().getPreviewSource(), nullptr);
    }
}

TEST_F (BankEditor, OnlyTheFieldsAreEditableWithASingleClick)
{
    for (auto* label : { &bankNameLabelOf (editor), &bankNumberLabelOf (editor) })
    {
        EXPECT_TRUE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
        // Text typed into a field is therefore kept when the user clicks elsewhere instead of
        // pressing return.
        EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
    }

    for (auto* label : { &bankNameCaptionOf (editor), &bankNumberCaptionOf (editor), &statusLabelOf (editor) })
        EXPECT_FALSE (label->isEditable());
}

TEST_F (BankEditor, LaysOutItsChildrenAtFixedPlaces)
{
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 532, 719));

    // Slots are 254 x 154 with 8 pixels between and around them: 8 + 254 + 8 + 254 + 8 gives the
    // width of 532, and the rows start 154 + 8 = 162 apart, from 8 to 494.
    const juce::Rectangle<int> expectedSlots[] = {
        { 8, 8, 254, 154 },   { 270, 8, 254, 154 },
        { 8, 170, 254, 154 }, { 270, 170, 254, 154 },
        { 8, 332, 254, 154 }, { 270, 332, 254, 154 },
        { 8, 494, 254, 154 }, { 270, 494, 254, 154 },
    };

    for (int i = 0; i < Vesk::TolvaAppWindow::numSlots; ++i)
        EXPECT_EQ (slotOf (editor, i).getBounds(), expectedSlots[i]) << "slot " << i;

    // The last row of slots ends at 494 + 154 = 648. After a gap of 8 come captions 20 high and
    // fields 35 high, then a margin: 656 + 20 + 35 + 8 = 719, the editor's height.
    EXPECT_EQ (bankNumberCaptionOf (editor).getBounds(), juce::Rectangle<int> (8, 656, 160, 20));
    EXPECT_EQ (bankNumberLabelOf (editor).getBounds(), juce::Rectangle<int> (8, 676, 160, 35));
    EXPECT_EQ (bankNameCaptionOf (editor).getBounds(), juce::Rectangle<int> (173, 656, 160, 20));
    EXPECT_EQ (bankNameLabelOf (editor).getBounds(), juce::Rectangle<int> (173, 676, 160, 35));
    EXPECT_EQ (statusLabelOf (editor).getBounds(), juce::Rectangle<int> (364, 656, 160, 20));
    EXPECT_EQ (exportButtonOf (editor).getBounds(), juce::Rectangle<int> (364, 676, 160, 35));
}

TEST_F (BankEditor, EveryChildIsVisible)
{
    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child->isVisible()) << child->getName();

    // eight slots, four labels of the bank, the status line and the button;
    // the tooltip window comes only while the pointer is over the editor
    EXPECT_EQ (editor.getNumChildComponents(), 14);
}

TEST_F (BankEditor, PaintsAnOpaqueWhitePanel)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false);
    // The points lie where no child covers the panel: in the corner margin, in the gutter between
    // the slot columns (x from 262 to 270), and below the fields, which end at 711.
    EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (266, 400).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (350, 715).getARGB(), 0xffffffffu);
}

//==============================================================================
TEST_F (BankEditor, BankNameAcceptsAtMostEightCharactersOfAnyKind)
{
    // The number pair is the selection that the input replaces; an equal pair is a caret. The
    // limit applies to what remains plus what comes in: beside "Ab" six characters fit, so "
    // 12/:xyzuvw" is cut to " 12/:x". Characters count, not bytes: the accented text takes 10
    // bytes in UTF-8 but has 8 characters.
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
        checkTyping (bankNameLabelOf (editor), c);
}

TEST_F (BankEditor, BankNumberAcceptsAtMostTwoDigits)
{
    // Other characters are dropped before the limit applies: "a7b-0c9" leaves 7, 0 and 9, of which
    // the first two stay. The value is not judged, so 0, 00 and an empty field pass.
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
        checkTyping (bankNumberLabelOf (editor), c);
}

TEST_F (BankEditor, EditorsGetTheirIndents)
{
    for (auto* label : { &bankNameLabelOf (editor), &bankNumberLabelOf (editor) })
    {
        auto& textEditor = openEditor (*label);
        EXPECT_EQ (textEditor.getLeftIndent(), 8);
        EXPECT_EQ (textEditor.getTopIndent(), 7);
        // The label owns the text editor and deletes it here, so textEditor must not be used after
        // this. The argument true discards what was typed.
        label->hideEditor (true);
    }
}

TEST_F (BankEditor, TextsSetByTheProgramAreNotFiltered)
{
    // The limit of two digits belongs to typing and pasting; a text given to setText keeps all its
    // six characters, letters included.
    bankNumberLabelOf (editor).setText ("123abc", juce::dontSendNotification);
    EXPECT_EQ (bankNumberLabelOf (editor).getText(), "123abc");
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

    // The file can be opened but holds no sound, which gives the reason "not an audio file" even
    // under a .wav name. A missing file gives "cannot be opened" instead.
    juce::File writeText (const juce::String& fileName)
    {
        const auto file = temp.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText ("no sound in here"));
        return file;
    }

    // Reads the model and not the label; the first status test checks that the two agree.
    juce::String status() const     { return editor.getModel().status().text; }
    juce::Colour statusColour()     { return statusLabelOf (editor).findColour (juce::Label::textColourId); }
};

TEST_F (BankEditorStatus, ARefusedFileNamesItselfAndTheReasonAndLeavesTheSlot)
{
    const auto kick = writeSample ("kick.wav");
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 2), kick));
    // Kept as an identity: after the refused load the slot must still hold this very object, not a
    // sample loaded anew.
    const auto* loaded = slotOf (editor, 2).getPreview().getSample().get();
    auto& slot = slotOf (editor, 2);
    const auto holdingKick = slot.createComponentSnapshot (slot.getLocalBounds());

    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 2), writeText ("notes.wav")));
    EXPECT_TRUE (ImageChecks::samePixels (slot.createComponentSnapshot (slot.getLocalBounds()), holdingKick))
        << "the slot that still holds the kick no longer shows it";
    EXPECT_EQ (status(), "Load fail. notes.wav: not an audio file");
    EXPECT_EQ (statusLabelOf (editor).getText(), status());
    EXPECT_EQ (statusColour(), TolvaColours::warning);
    EXPECT_EQ (slotOf (editor, 2).getPreview().getSample().get(), loaded);
    EXPECT_EQ (sampleNameLabelOf (slotOf (editor, 2)).getText(), "kick");

    // No file gone.wav has been written, and slot 5 has held nothing so far, so it must end
    // without a sample.
    ASSERT_TRUE (SlotTestHelpers::dropAndWait (slotOf (editor, 5), juce::StringArray (temp.getChildFile ("gone.wav").getFullPathName())));
    EXPECT_EQ (status(), "Load fail. gone.wav: cannot be opened");
    EXPECT_EQ (slotOf (editor, 5).getPreview().getSample(), nullptr);
}

TEST_F (BankEditorStatus, ARefusedSlotShowsTheWholeReasonUntilItsNextAction)
{
    auto& slot = slotOf (editor, 3);
    slot.setSize (254, 154);
    const auto asAtStartUp = slot.createComponentSnapshot (slot.getLocalBounds());

    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, writeText ("a long name of some notes.wav")));
    EXPECT_EQ (slot.getRefusal(), "Load fail. a long name of some notes.wav: not an audio file");
    EXPECT_EQ (slot.getRefusal(), status()) << "the slot holds the whole of what the status line cuts short";
    // An empty slot changes its picture on a refusal, unlike the slot holding the kick in the test
    // above, whose picture stays the same.
    EXPECT_FALSE (ImageChecks::samePixels (slot.createComponentSnapshot (slot.getLocalBounds()), asAtStartUp));
    EXPECT_EQ (slotOf (editor, 2).getRefusal(), "") << "only the refused file's slot tells of it";

    struct Action { const char* what; std::function<void()> act; };
    const Action nextActions[] = {
        { "a rename",            [&] { editor.getModel().renameSlot (3, "Mine"); } },
        { "a clear",             [&] { editor.getLoads().clearSlot (3); } },
        { "a successful load",   [&] { ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, writeSample ("snare.wav"))); } },
    };

    for (const auto& next : nextActions)
    {
        SCOPED_TRACE (next.what);
        // The action of the round before has cleared the refusal, so each round makes a fresh one.
        // Unless it is known to be there, an empty text after the action would prove nothing. The
        // slot gets its first sample in the last round, so the clear works on a slot that holds
        // just a refusal.
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, writeText ("notes.wav")));
        ASSERT_NE (slot.getRefusal(), "");
        next.act();
        EXPECT_EQ (slot.getRefusal(), "");
    }
}

TEST_F (BankEditorStatus, TheNextSuccessfulLoadOrExportClearsALoadFailure)
{
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 0), writeText ("a.wav")));
    ASSERT_EQ (status(), "Load fail. a.wav: not an audio file");

    // The success is in another slot than the failure: as the status line is shared, a load in
    // slot 1 clears what slot 0 caused.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 1), writeSample ("snare.wav")));
    EXPECT_EQ (status(), "");

    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 0), writeText ("b.wav")));
    ASSERT_EQ (status(), "Load fail. b.wav: not an audio file");

    EXPECT_TRUE (EditorTestHelpers::exportAndWait (editor, temp.getChildFile ("card")));
    EXPECT_EQ (status(), "");
}

TEST_F (BankEditorStatus, ASuccessfulLoadLeavesAnExportFailureShown)
{
    // A default juce::File has an empty path, so the export fails; the helper still returns true
    // because the export has ended.
    EXPECT_TRUE (EditorTestHelpers::exportAndWait (editor, juce::File()));
    ASSERT_EQ (status(), "Export fail. Bad file path");

    // A load clears a load failure but not an export failure, so the status has to keep the two
    // kinds apart even though both are shown in one line.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, 0), writeSample ("kick.wav")));
    EXPECT_EQ (status(), "Export fail. Bad file path");
}
