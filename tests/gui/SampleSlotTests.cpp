/*
 * Checks a single sample slot built on its own, without the bank editor around it: its starting
 * state, the editing rules of its name field, the colour of the name and its layout. Each test
 * makes its own slot and reads the child components directly. Typing goes through the same helpers
 * as the bank's fields.
 */
#include "SampleComponent.h"
#include "TolvaColours.h"
#include "LabelEditing.h"

#include <gtest/gtest.h>

using namespace LabelEditing;

namespace
{
    juce::Colour nameColour (const Vesk::SampleComponent& slot)
    {
        // findColour gives the colour set on the label itself if there is one, and otherwise the
        // one from its look and feel.
        return slot.sampleNameLabel.findColour (juce::Label::textColourId);
    }
}

// "ERROR" and the channel label's "Name:" are only placeholders, which the bank editor replaces
// with texts such as "Chan 1" and "1:". With no sample loaded there is nothing to play, so only
// the open button is enabled.
TEST (SampleSlot, StartsEmptyWithItsOwnTexts)
{
    Vesk::SampleComponent slot;

    EXPECT_EQ (slot.sampleNameLabel.getText(), "ERROR");
    EXPECT_EQ (slot.sampleNameLabel.getTooltip(), "Name the sample");
    EXPECT_EQ (slot.nameCaptionLabel.getText(), "Name:");
    EXPECT_EQ (slot.channelLabel.getText(), "Name:");
    EXPECT_EQ (slot.openButton.getTooltip(), "Select a .wav/.aif/.mp3 file");
    EXPECT_FALSE (slot.playButton.isEnabled());
    EXPECT_TRUE (slot.openButton.isEnabled());
    EXPECT_EQ (slot.readerSource, nullptr);
    EXPECT_EQ (slot.sample, nullptr);
    EXPECT_EQ (slot.state, Vesk::SampleComponent::Stopped);
    EXPECT_EQ (slot.borderColour, TolvaColours::border);
    EXPECT_EQ (slot.transportSource.getGain(), 1.0f);
    EXPECT_EQ (nameColour (slot), TolvaColours::border);
    EXPECT_TRUE (slot.channelLabel.isAlwaysOnTop());

    for (auto* child : slot.getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST (SampleSlot, OnlyTheSampleNameIsEditableWithASingleClick)
{
    Vesk::SampleComponent slot;

    EXPECT_TRUE (slot.sampleNameLabel.isEditableOnSingleClick());
    EXPECT_FALSE (slot.sampleNameLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (slot.sampleNameLabel.doesLossOfFocusDiscardChanges());
    EXPECT_FALSE (slot.nameCaptionLabel.isEditable());
    EXPECT_FALSE (slot.channelLabel.isEditable());
}

TEST (SampleSlot, SampleNameAcceptsAtMostEightCharacters)
{
    Vesk::SampleComponent slot;

    // "Chan 1" has six characters, so two of "234" still fit. The limit acts on input only: a text
    // of fifteen characters set by the program is not shortened, it just leaves no room for the
    // "x".
    const TypingCase cases[] = {
        { "a ninth character is refused",  "Chan 1",   { 6, 6 }, "234", false, "Chan 123" },
        { "typing replaces a selection",   "Chan 1",   { 0, 6 }, "Kick", false, "Kick" },
        { "paste is cut at the limit",     "",         { 0, 0 }, "snare_drum_01", true, "snare_dr" },
        { "names may hold any character",  "",         { 0, 0 }, "a:b/c,d", true, "a:b/c,d" },
        { "a long outside text is kept whole until typed into", "LongerThanEight", { 15, 15 }, "x", false, "LongerThanEight" },
        { "the field may be emptied",      "Kick",     { 0, 4 }, "", true, "" },
    };

    for (const auto& c : cases)
        checkTyping (slot.sampleNameLabel, c);
}

TEST (SampleSlot, NameEditorGetsItsIndents)
{
    Vesk::SampleComponent slot;
    auto& editor = openEditor (slot.sampleNameLabel);

    EXPECT_EQ (editor.getLeftIndent(), 8);
    EXPECT_EQ (editor.getTopIndent(), 7);
}

TEST (SampleSlot, NameTurnsDarkerForGoodOnceItsEditorOpened)
{
    Vesk::SampleComponent slot;
    // Sending the notification shows that a changed text alone does not alter the colour; opening
    // the editor does.
    slot.sampleNameLabel.setText ("Chan 3", juce::sendNotification);
    EXPECT_EQ (nameColour (slot), TolvaColours::border);

    openEditor (slot.sampleNameLabel);
    EXPECT_EQ (nameColour (slot), TolvaColours::light_text);

    // True discards the edit, so the text is unchanged, yet the darker colour stays.
    slot.sampleNameLabel.hideEditor (true);
    EXPECT_EQ (slot.sampleNameLabel.getText(), "Chan 3");
    EXPECT_EQ (nameColour (slot), TolvaColours::light_text);
}

TEST (SampleSlot, LayoutDoesNotDependOnTheSlotSize)
{
    // Width and height only, with the origin at 0, 0. The first is the size used in the bank
    // editor, where the open button ends 7 short of the right and bottom edges (212 + 35 = 247,
    // 112 + 35 = 147). At 100 by 60 the buttons keep their places and so lie outside the slot.
    const juce::Rectangle<int> sizes[] = { { 254, 154 }, { 100, 60 }, { 600, 400 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.toString());
        Vesk::SampleComponent slot;
        slot.setBounds (size);

        EXPECT_EQ (slot.channelLabel.getBounds(), juce::Rectangle<int> (7, 7, 160, 20));
        EXPECT_EQ (slot.nameCaptionLabel.getBounds(), juce::Rectangle<int> (7, 92, 160, 20));
        EXPECT_EQ (slot.sampleNameLabel.getBounds(), juce::Rectangle<int> (7, 112, 160, 35));
        EXPECT_EQ (slot.playButton.getBounds(), juce::Rectangle<int> (172, 112, 35, 35));
        EXPECT_EQ (slot.openButton.getBounds(), juce::Rectangle<int> (212, 112, 35, 35));
    }
}
