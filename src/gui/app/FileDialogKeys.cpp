#include "gui/app/FileDialogKeys.h"

#include "gui/widgets/KeyboardFocus.h"

namespace Vesk
{

namespace
{
    /** Stateless, so one serves every dialog, and a dialog deleted first leaves it nothing to forget. */
    class FirstTabFocuses : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress& key, juce::Component* dialog) override
        {
            const auto aControlHasFocus = dialog->hasKeyboardFocus (true) && ! dialog->hasKeyboardFocus (false);

            if (! key.isKeyCode (juce::KeyPress::tabKey) || aControlHasFocus)
                return false;

            const auto controls = juce::KeyboardFocusTraverser().getAllComponents (dialog);

            if (controls.empty())
                return false;

            (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
            return true;
        }
    };

    /** The dialog's path box, open for typing: a path typed as the dialog
        shows goes there, as in a desktop's own dialogs. */
    void openPathBoxForTyping (juce::Component& dialog)
    {
        const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&dialog);
        auto* pathBox = controls.empty() ? nullptr : dynamic_cast<juce::ComboBox*> (controls.front());

        if (pathBox == nullptr || ! pathBox->isTextEditable())
            return;

        for (auto* child : pathBox->getChildren())
        {
            if (auto* text = dynamic_cast<juce::Label*> (child))
            {
                text->showEditor();

                if (auto* editor = text->getCurrentTextEditor())
                    giveKeyboardFocus (*editor);

                return;
            }
        }
    }
}

void launchWithKeyboard (juce::FileChooser& chooser, int flags, std::function<void (const juce::FileChooser&)> callback)
{
    static FirstTabFocuses firstTabFocuses;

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
    {
        dialog->addKeyListener (&firstTabFocuses);
        openPathBoxForTyping (*dialog);
    }
}

} // namespace Vesk
