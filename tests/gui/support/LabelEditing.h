#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Drives a label's in-place editor as a user would: open, type or paste, commit. */
namespace LabelEditing
{
    /** Opens the label's editor the way a click does and returns it. */
    inline juce::TextEditor& openEditor (juce::Label& label)
    {
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    /** Types one character after another, as the keyboard delivers them. */
    inline void typeCharacters (juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
            editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    }

    /** What a paste does: the whole text is inserted at the caret at once. */
    inline void paste (juce::TextEditor& editor, const juce::String& text)
    {
        editor.insertTextAtCaret (text);
    }

    inline juce::String commit (juce::Label& label)
    {
        label.hideEditor (false);
        return label.getText();
    }

    struct TypingCase
    {
        const char* description;
        juce::String initial;
        juce::Range<int> selection;
        juce::String typed;
        bool pasted;
        juce::String expected;
    };

    /** Starts from the initial text, selects, types or pastes, commits, and checks the label's text. */
    inline void checkTyping (juce::Label& label, const TypingCase& c)
    {
        SCOPED_TRACE (c.description);
        label.setText (c.initial, juce::dontSendNotification);
        auto& editor = openEditor (label);
        editor.setHighlightedRegion (c.selection);

        if (c.pasted)
            paste (editor, c.typed);
        else
            typeCharacters (editor, c.typed);

        EXPECT_EQ (commit (label), c.expected);
    }
}
