/*
 * Checks a slot by itself, with no sample loaded: its starting texts and state, how its name can
 * be edited, when the name changes colour, and where its widgets sit. The tests work on a LoneSlot
 * of their own, so nothing carries over between them. They reach the child widgets through lookup
 * functions such as sampleNameLabelOf, and the editing tests go on to type into the label or open
 * its editor.
 */
#include "gui/look/TolvaColours.h"
#include "gui/slot/SampleComponent.h"
#include "LabelEditing.h"
#include "SlotTestHelpers.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using namespace LabelEditing;
using namespace Widgets;

namespace
{
    // findColour gives the colour set on the label itself, or the look and feel's if none was set,
    // so this is the colour in effect.
    juce::Colour nameColour (Vesk::SampleComponent& slot)
    {
        return sampleNameLabelOf (slot).findColour (juce::Label::textColourId);
    }
}

TEST (SampleSlot, StartsEmptyWithItsOwnTexts)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;

    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "ERROR");
    EXPECT_EQ (sampleNameLabelOf (slot).getTooltip(), "Name the sample");
    EXPECT_EQ (nameCaptionOf (slot).getText(), "Name:");
    EXPECT_EQ (channelLabelOf (slot).getText(), "Name:");
    EXPECT_EQ (openButtonOf (slot).getTooltip(), "Select a .wav/.aif/.mp3 file");
    EXPECT_FALSE (playButtonOf (slot).isEnabled());
    EXPECT_TRUE (openButtonOf (slot).isEnabled());
    EXPECT_EQ (slot.getPreview().getPreviewSource(), nullptr);
    EXPECT_EQ (slot.getPreview().getSample(), nullptr);
    EXPECT_EQ (slot.getPreview().getTransportState(), Vesk::SlotPreview::Stopped);
    EXPECT_EQ (slot.getBorderColour(), TolvaColours::border);
    EXPECT_EQ (slot.getPreview().getTransport().getGain(), 1.0f);
    EXPECT_EQ (nameColour (slot), TolvaColours::border);
    EXPECT_TRUE (channelLabelOf (slot).isAlwaysOnTop());

    for (auto* child : slot.getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST (SampleSlot, OnlyTheSampleNameIsEditableWithASingleClick)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;

    EXPECT_TRUE (sampleNameLabelOf (slot).isEditableOnSingleClick());
    EXPECT_FALSE (sampleNameLabelOf (slot).isEditableOnDoubleClick());
    // Clicking elsewhere keeps the typed text instead of dropping it.
    EXPECT_FALSE (sampleNameLabelOf (slot).doesLossOfFocusDiscardChanges());
    EXPECT_FALSE (nameCaptionOf (slot).isEditable());
    EXPECT_FALSE (channelLabelOf (slot).isEditable());
}

TEST (SampleSlot, SampleNameAcceptsAtMostEightCharacters)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;

    // Each row gives the starting text, the selection, the input, whether it is pasted, and the
    // result. "Chan 1" has six characters, so of "234" only 2 and 3 fit. The limit applies to
    // input alone: a 15-character text set from outside is not shortened when the typed x is
    // refused.
    const TypingCase cases[] = {
        { "a ninth character is refused",  "Chan 1",   { 6, 6 }, "234", false, "Chan 123" },
        { "typing replaces a selection",   "Chan 1",   { 0, 6 }, "Kick", false, "Kick" },
        { "paste is cut at the limit",     "",         { 0, 0 }, "snare_drum_01", true, "snare_dr" },
        { "names may hold any character",  "",         { 0, 0 }, "a:b/c,d", true, "a:b/c,d" },
        { "a long outside text is kept whole until typed into", "LongerThanEight", { 15, 15 }, "x", false, "LongerThanEight" },
        { "the field may be emptied",      "Kick",     { 0, 4 }, "", true, "" },
    };

    for (const auto& c : cases)
        checkTyping (sampleNameLabelOf (slot), c);
}

TEST (SampleSlot, NameEditorGetsItsIndents)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;
    auto& editor = openEditor (sampleNameLabelOf (slot));

    EXPECT_EQ (editor.getLeftIndent(), 8);
    EXPECT_EQ (editor.getTopIndent(), 7);
}

TEST (SampleSlot, NameTurnsDarkerForGoodOnceItsEditorOpened)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;
    // Setting the text from code, even with a notification, must not change the colour; only
    // opening the editor does.
    sampleNameLabelOf (slot).setText ("Chan 3", juce::sendNotification);
    EXPECT_EQ (nameColour (slot), TolvaColours::border);

    openEditor (sampleNameLabelOf (slot));
    EXPECT_EQ (nameColour (slot), TolvaColours::light_text);

    // True discards the edit. The text stays the same, yet the colour does not go back.
    sampleNameLabelOf (slot).hideEditor (true);
    EXPECT_EQ (sampleNameLabelOf (slot).getText(), "Chan 3");
    EXPECT_EQ (nameColour (slot), TolvaColours::light_text);
}

TEST (SampleSlot, LayoutDoesNotDependOnTheSlotSize)
{
    // At 100 by 60 the lower widgets lie wholly outside the slot, and their positions must still
    // not move.
    const juce::Rectangle<int> sizes[] = { { 254, 154 }, { 100, 60 }, { 600, 400 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.toString());
        SlotTestHelpers::LoneSlot lone;
        auto& slot = lone.slot;
        slot.setBounds (size);

        // The numbers fit a slot of 254 by 154: the open button ends at x = 247 and y = 147,
        // leaving the same margin of 7 as on the left and at the top.
        EXPECT_EQ (channelLabelOf (slot).getBounds(), juce::Rectangle<int> (7, 7, 160, 20));
        EXPECT_EQ (nameCaptionOf (slot).getBounds(), juce::Rectangle<int> (7, 92, 160, 20));
        EXPECT_EQ (sampleNameLabelOf (slot).getBounds(), juce::Rectangle<int> (7, 112, 160, 35));
        EXPECT_EQ (playButtonOf (slot).getBounds(), juce::Rectangle<int> (172, 112, 35, 35));
        EXPECT_EQ (openButtonOf (slot).getBounds(), juce::Rectangle<int> (212, 112, 35, 35));
    }
}
