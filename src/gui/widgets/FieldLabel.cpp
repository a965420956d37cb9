#include "gui/widgets/FieldLabel.h"

namespace Vesk
{

void restrictLabelEditor (juce::Label& label, int maxLength, const juce::String& allowedCharacters)
{
    if (auto* editor = label.getCurrentTextEditor())
    {
        editor->setIndents (8, 7);
        editor->setInputRestrictions (maxLength, allowedCharacters);
    }
}

void showText (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

//==============================================================================
void FieldLabel::focusGained (FocusChangeType)
{
    // JUCE's label opens its editor when Tab lands on it; passing a sample's
    // name on the way to the next slot would then claim the name as the user's.
    repaint();
}

void FieldLabel::focusLost (FocusChangeType cause)
{
    juce::Label::focusLost (cause);
    repaint();
}

bool FieldLabel::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey) || ! isEditable())
        return juce::Label::keyPressed (key);

    showEditor();
    return true;
}

// Enter or Escape closes the editor, which had the keyboard: the field keeps
// it, however it was opened, so that Tab and the arrows go on from there.
void FieldLabel::textEditorReturnKeyPressed (juce::TextEditor& closing)
{
    closeKeepingKeyboard ([&] { juce::Label::textEditorReturnKeyPressed (closing); });
}

void FieldLabel::textEditorEscapeKeyPressed (juce::TextEditor& closing)
{
    closeKeepingKeyboard ([&] { juce::Label::textEditorEscapeKeyPressed (closing); });
}

void FieldLabel::closeKeepingKeyboard (const std::function<void()>& closeEditor)
{
    closeEditor();

    if (isShowing())
        grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> FieldLabel::createAccessibilityHandler()
{
    struct Text : juce::AccessibilityTextValueInterface
    {
        explicit Text (FieldLabel& l) : label (l) {}

        bool isReadOnly() const override                                 { return false; }
        juce::String getCurrentValueAsString() const override            { return label.getText(); }
        void setValueAsString (const juce::String& text) override        { label.setText (text, juce::sendNotification); }

        FieldLabel& label;
    };

    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (FieldLabel& l)
            : juce::AccessibilityHandler (l, juce::AccessibilityRole::editableText,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&l] { l.showEditor(); }),
                                          { std::make_unique<Text> (l) }),
              label (l)
        {
        }

        juce::String getHelp() const override    { return label.getTooltip(); }

        // While it is edited, the focus belongs to its text editor.
        juce::AccessibleState getCurrentState() const override
        {
            return label.isBeingEdited() ? juce::AccessibleState() : juce::AccessibilityHandler::getCurrentState();
        }

        FieldLabel& label;
    };

    return std::make_unique<Handler> (*this);
}

} // namespace Vesk
