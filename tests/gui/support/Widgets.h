#pragma once

#include "gui/app/TolvaAppWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

/** Reaches the bank editor's widgets by their component IDs, as a test
    outside the window sees them, rather than through its members. */
namespace Widgets
{
    /** Thrown when a widget is missing or is not of the type asked for: a test
        has no widget to go on with, and GoogleTest reports the exception as a
        failure of the test that threw it. */
    struct NotFound : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    /** The component with the ID among the parent's children, or else the
        first one found deeper down; null when there is none. */
    inline juce::Component* findWithID (juce::Component& parent, const juce::String& id)
    {
        if (auto* child = parent.findChildWithID (id))
            return child;

        for (auto* child : parent.getChildren())
            if (auto* found = findWithID (*child, id))
                return found;

        return nullptr;
    }

    /** The widget with the ID under the parent, which must be a T: anything
        else fails the test. */
    template <typename T>
    T& find (juce::Component& parent, const juce::String& id)
    {
        auto* component = findWithID (parent, id);

        if (component == nullptr)
        {
            const auto message = "no component with the ID \"" + id + "\" under a " + typeid (parent).name();
            ADD_FAILURE() << message;
            throw NotFound (message.toStdString());
        }

        if (auto* widget = dynamic_cast<T*> (component))
            return *widget;

        const auto message = "the component \"" + id + "\" is a " + typeid (*component).name()
                             + ", not a " + typeid (T).name();
        ADD_FAILURE() << message;
        throw NotFound (message.toStdString());
    }

    //==============================================================================
    /** Slot index (0 to 7), which shows channel index + 1. */
    inline Vesk::SampleComponent& slotOf (Vesk::TolvaAppWindow& editor, int index)
    {
        return find<Vesk::SampleComponent> (editor, "slot" + juce::String (index + 1));
    }

    /** The eight slots in their order, for going through them all. */
    inline std::array<Vesk::SampleComponent*, Vesk::TolvaAppWindow::numSlots> slotsOf (Vesk::TolvaAppWindow& editor)
    {
        std::array<Vesk::SampleComponent*, Vesk::TolvaAppWindow::numSlots> slots {};

        for (size_t i = 0; i < slots.size(); ++i)
            slots[i] = &slotOf (editor, (int) i);

        return slots;
    }

    inline juce::Label& statusLabelOf (Vesk::TolvaAppWindow& editor)          { return find<juce::Label> (editor, "status"); }
    inline juce::Label& bankNameLabelOf (Vesk::TolvaAppWindow& editor)        { return find<juce::Label> (editor, "bankName"); }
    inline juce::Label& bankNameCaptionOf (Vesk::TolvaAppWindow& editor)      { return find<juce::Label> (editor, "bankNameCaption"); }
    inline juce::Label& bankNumberLabelOf (Vesk::TolvaAppWindow& editor)      { return find<juce::Label> (editor, "bankNumber"); }
    inline juce::Label& bankNumberCaptionOf (Vesk::TolvaAppWindow& editor)    { return find<juce::Label> (editor, "bankNumberCaption"); }
    inline Vesk::ExportButton& exportButtonOf (Vesk::TolvaAppWindow& editor)  { return find<Vesk::ExportButton> (editor, "export"); }

    inline juce::TextButton& playButtonOf (Vesk::SampleComponent& slot)       { return find<juce::TextButton> (slot, "play"); }
    inline juce::TextButton& openButtonOf (Vesk::SampleComponent& slot)       { return find<juce::TextButton> (slot, "open"); }
    inline juce::Label& sampleNameLabelOf (Vesk::SampleComponent& slot)       { return find<juce::Label> (slot, "sampleName"); }
    inline juce::Label& nameCaptionOf (Vesk::SampleComponent& slot)           { return find<juce::Label> (slot, "nameCaption"); }
    inline juce::Label& channelLabelOf (Vesk::SampleComponent& slot)          { return find<juce::Label> (slot, "channel"); }
}
