#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** Sets up a label's freshly opened in-place editor: indents and the input
    limits. Texts that the program sets are not filtered, only what is typed. */
void restrictLabelEditor (juce::Label& label, int maxLength, const juce::String& allowedCharacters = {});

/** Shows a text in a label without telling its listeners. Setting a label's
    text closes its editor, so an unchanged text is left alone: the user may
    be typing into it. */
void showText (juce::Label& label, const juce::String& text);

/** An editable field: JUCE's label, drawn again as the keyboard focus comes
    and goes (its look shows the focus), and opened for typing by Enter while
    it has the focus; Tab only focuses it. */
class FieldLabel : public juce::Label
{
public:
    using juce::Label::Label;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed (juce::TextEditor& closing) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& closing) override;

private:
    /** Runs the label's own closing of the editor; the field takes the keyboard back. */
    void closeKeepingKeyboard (const std::function<void()>& closeEditor);

    /** An editable text titled by setTitle (what the field is for), its value the text. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

} // namespace Vesk
