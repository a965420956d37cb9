#include "gui/widgets/KeyboardFocus.h"

#include <algorithm>
#include <vector>

namespace Vesk
{

namespace
{
    /** The component that each window was last asked to give the keyboard to. */
    class PendingFocus : public juce::DeletedAtShutdown,
                         private juce::FocusChangeListener,
                         private juce::KeyListener
    {
    public:
        PendingFocus()  { juce::Desktop::getInstance().addFocusChangeListener (this); }

        ~PendingFocus() override
        {
            while (! waiting.empty())
                forget (waiting.front() != nullptr ? waiting.front()->getTopLevelComponent() : nullptr);

            juce::Desktop::getInstance().removeFocusChangeListener (this);
            clearSingletonInstance();
        }

        void add (juce::Component& component)
        {
            auto* window = component.getTopLevelComponent();
            forget (window);
            waiting.emplace_back (&component);
            window->addKeyListener (this);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingFocus)

    private:
        std::vector<juce::Component::SafePointer<juce::Component>> waiting;

        /** The window that held the keyboard focus last, if any. */
        juce::Component::SafePointer<juce::Component> lastWindow;

        bool handingOn = false;

        juce::Component* waitingIn (const juce::Component* window) const
        {
            for (const auto& component : waiting)
                if (component != nullptr && component->getTopLevelComponent() == window)
                    return component.getComponent();

            return nullptr;
        }

        void forget (juce::Component* window)
        {
            if (window != nullptr && waitingIn (window) != nullptr)
                window->removeKeyListener (this);

            waiting.erase (std::remove_if (waiting.begin(), waiting.end(),
                                           [window] (const auto& c) { return c == nullptr || c->getTopLevelComponent() == window; }),
                           waiting.end());
        }

        /** A key that reaches the window itself before the focus change that
            gives its component the keyboard has been told (JUCE tells it
            later, through the message loop) goes to the component. */
        bool keyPressed (const juce::KeyPress& key, juce::Component* window) override
        {
            auto* target = waitingIn (window);
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (target == nullptr || handingOn || (focused != nullptr && focused != window) || ! target->isShowing())
                return false;

            target->grabKeyboardFocus();
            auto* peer = window->getPeer();

            if (peer == nullptr || ! target->hasKeyboardFocus (false))
                return false;

            const juce::ScopedValueSetter<bool> once (handingOn, true);
            return peer->handleKeyPress (key);
        }

        /** A window that gains the input focus with nothing of its own
            focused before gives it to itself, or to its first control where
            it wants none itself (ComponentPeer::handleFocusGain), also after
            a component of it took the keyboard while the window manager was
            still handing the window the focus: the component takes it back.
            Once anything else in the window takes the keyboard while the
            window has it, the user has moved on. */
        void globalFocusChanged (juce::Component* focused) override
        {
            auto* window = focused != nullptr ? focused->getTopLevelComponent() : nullptr;
            const auto arrived = window != lastWindow.getComponent();
            lastWindow = window;
            auto* component = waitingIn (window);

            if (focused == nullptr || component == nullptr || focused == component)
                return;

            if ((focused == window || arrived) && component->isShowing())
                component->grabKeyboardFocus();
            else
                forget (window);
        }
    };

    JUCE_IMPLEMENT_SINGLETON (PendingFocus)

    bool windowHasInputFocus (const juce::Component& component)
    {
        auto* peer = component.getPeer();
        return peer != nullptr && peer->isFocused();
    }
}

void giveKeyboardFocus (juce::Component& component)
{
    PendingFocus::getInstance()->add (component);

    if (windowHasInputFocus (component))
        component.grabKeyboardFocus();
}

} // namespace Vesk
