#include "FileDialogKeys.h"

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

    // With no window manager, the X server asks our windows to draw again what a
    // closed dialog covered; on a busy machine that request was seen to go
    // unanswered, leaving the dialog's remains in the window for good. By the
    // time the chooser calls back, its dialog is gone: drawing our windows again
    // costs one frame.
    void redrawOurWindows()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            desktop.getComponent (i)->repaint();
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
                             redrawOurWindows();

                             if (focusedBefore != nullptr && focusedBefore->isShowing())
                                 focusedBefore->grabKeyboardFocus();

                             callback (closed);
                         });

    // JUCE's own dialog is modal from its launch on; a desktop's dialog is no component of ours.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        dialog->addKeyListener (&firstTabFocuses);
}

} // namespace Vesk
