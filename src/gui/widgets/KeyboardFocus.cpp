#include "gui/widgets/KeyboardFocus.h"

#include <algorithm>
#include <vector>

namespace Vesk
{

namespace
{
    /** The components waiting for their windows to gain the input focus. */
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

        void forget (const juce::Component* window)
        {
            waiting.erase (std::remove_if (waiting.begin(), waiting.end(),
                                           [window] (const auto& c) { return c == nullptr || c->getTopLevelComponent() == window; }),
                           waiting.end());
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (PendingFocus)

    private:
        std::vector<juce::Component::SafePointer<juce::Component>> waiting;

        /** A window that gains the input focus with nothing of its own
            focused gives it to itself (ComponentPeer::handleFocusGain):
            that is the moment to hand it on. */
        void globalFocusChanged (juce::Component* focused) override
        {
            if (focused == nullptr)
                return;

            auto* window = focused->getTopLevelComponent();

            for (const auto& component : waiting)
            {
                if (component == nullptr || component->getTopLevelComponent() != window)
                    continue;

                juce::Component::SafePointer<juce::Component> target (component);
                forget (window);

                if (focused == window && target->isShowing())
                    target->grabKeyboardFocus();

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
    if (windowHasInputFocus (component))
    {
        if (auto* pending = PendingFocus::getInstanceWithoutCreating())
            pending->forget (component.getTopLevelComponent());

        component.grabKeyboardFocus();
        return;
    }

    PendingFocus::getInstance()->add (component);
}

} // namespace Vesk
