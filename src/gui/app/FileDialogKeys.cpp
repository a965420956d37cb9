#include "gui/app/FileDialogKeys.h"

namespace Vesk
{

namespace
{
    /** The path box's text, open for typing, or none where the first control
        is no editable path box: a combo box whose text is editable leaves the
        keyboard focus to its label. */
    juce::TextEditor* openPathBox (juce::Component& dialog)
    {
        const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&dialog);
        auto* text = controls.empty() ? nullptr : dynamic_cast<juce::Label*> (controls.front());

        if (text == nullptr || dynamic_cast<juce::ComboBox*> (text->getParentComponent()) == nullptr || ! text->isEditable())
            return nullptr;

        text->showEditor();
        return text->getCurrentTextEditor();
    }

    /** The keys of a dialog in which no control has the focus, as when it
        opens. Stateless, so one serves every dialog, and a dialog deleted
        first leaves it nothing to forget. */
    class KeysBeforeAControl : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress& key, juce::Component* dialog) override
        {
            const auto aControlHasFocus = dialog->hasKeyboardFocus (true) && ! dialog->hasKeyboardFocus (false);

            if (aControlHasFocus)
                return false;

            if (key.isKeyCode (juce::KeyPress::tabKey))
                return focusFirstOrLast (*dialog, ! key.getModifiers().isShiftDown());

            return typeIntoPathBox (*dialog, key);
        }

    private:
        static bool focusFirstOrLast (juce::Component& dialog, bool first)
        {
            const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&dialog);

            if (controls.empty())
                return false;

            (first ? controls.front() : controls.back())->grabKeyboardFocus();
            return true;
        }

        /** A path typed as the dialog shows goes into its path box, replacing
            the folder shown, as in a desktop's own dialogs. */
        static bool typeIntoPathBox (juce::Component& dialog, const juce::KeyPress& key)
        {
            const auto character = key.getTextCharacter();
            const auto mods = key.getModifiers();

            if (character < ' ' || mods.isCommandDown() || mods.isAltDown())
                return false;

            auto* text = openPathBox (dialog);

            if (text == nullptr)
                return false;

            text->insertTextAtCaret (juce::String::charToString (character));
            return true;
        }
    };
}

void launchWithKeyboard (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    static KeysBeforeAControl keysBeforeAControl;

    // The window or control that had the keyboard gets it back once the dialog closes.
    juce::Component::SafePointer<juce::Component> focusedBefore (juce::Component::getCurrentlyFocusedComponent());

    if (focusedBefore == nullptr)
        focusedBefore = juce::TopLevelWindow::getActiveTopLevelWindow();

    chooser.launchAsync (flags, [focusedBefore, callback = std::move (callback)] (const juce::FileChooser& closed)
                         {
                             if (focusedBefore != nullptr && focusedBefore->isShowing())
                                 focusedBefore->grabKeyboardFocus();

                             callback (closed);
                         });

    // JUCE's own dialog is modal from its launch on; a desktop's dialog is no component of ours.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        dialog->addKeyListener (&keysBeforeAControl);
}

} // namespace Vesk
