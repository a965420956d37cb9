#include "gui/widgets/KeyboardFocus.h"

#include <algorithm>
#include <vector>

namespace Vesk
{

namespace
{
    /** The component that each window was last asked to give the keyboard to. */
    class PendingFocus : public juce::DeletedAtShutdown,
                         private juce::FocusChangeListener
    {
    public:
        PendingFocus()  { juce::Desktop::getInstance().addFocusChangeListener (this); }

        ~PendingFocus() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            clearSingletonInstance();
        }

        void add (juce::Component& component)
        {
            forget (component.getTopLevelComponent());
            waiting.emplace_back (&component);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingFocus)

    private:
        std::vector<juce::Component::SafePointer<juce::Component>> waiting;

        /** The window that held the keyboard focus last, if any. */
        juce::Component::SafePointer<juce::Component> lastWindow;

        void forget (const juce::Component* window)
        {
            waiting.erase (std::remove_if (waiting.begin(), waiting.end(),
                                           [window] (const auto& c) { return c == nullptr || c->getTopLevelComponent() == window; }),
                           waiting.end());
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

            if (focused == nullptr)
                return;

            for (const auto& component : waiting)
            {
                if (component == nullptr || component->getTopLevelComponent() != window || focused == component)
                    continue;

                if ((focused == window || arrived) && component->isShowing())
                    component->grabKeyboardFocus();
                else
                    forget (window);

                return;
            }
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
