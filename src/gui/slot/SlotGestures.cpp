/*
 * Turns mouse input on a sample slot into requests: the menu and edit callbacks receive the slot's
 * index, while a drag carries it as text that draggedSlotIndex reads back at the drop. The
 * listener is attached on construction and detached on destruction, so the slot must outlive it.
 */
#include "gui/slot/SlotGestures.h"

namespace Vesk
{

namespace
{
    // Shared by mouseDrag, which writes it, and draggedSlotIndex, which parses it: index 3 travels
    // as "slot 3".
    constexpr auto dragDescriptionPrefix = "slot ";
    constexpr int dragThreshold = 4;

    const juce::Rectangle<int> waveformArea { SampleComponent::waveformX, SampleComponent::waveformY,
                                              SampleComponent::waveformWidth, SampleComponent::waveformHeight };
}

juce::PopupMenu createSlotMenu (bool hasSample, bool isAsAtStartUp)
{
    // The ids are SlotAction values, which start at 1 because JUCE returns 0 for a dismissed menu.
    juce::PopupMenu menu;
    menu.addItem ((int) SlotAction::load, "Load...");
    // Depends on the start-up state, not on a sample, so an empty but altered slot can still be
    // cleared.
    menu.addItem ((int) SlotAction::clear, "Clear", ! isAsAtStartUp);
    menu.addItem ((int) SlotAction::showFile, "Show file in folder", hasSample);
    menu.addItem ((int) SlotAction::edit, "Edit...", hasSample);
    return menu;
}

std::optional<int> draggedSlotIndex (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto description = details.description.toString();

    if (! description.startsWith (dragDescriptionPrefix))
        return {};

    return description.fromFirstOccurrenceOf (dragDescriptionPrefix, false, false).getIntValue();
}

juce::Array<juce::File> draggedFiles (const juce::DragAndDropTarget::SourceDetails& details)
{
    juce::Array<juce::File> files;

    // getArray() gives null for a plain text description, such as a slot's own drag, which leaves
    // the list empty.
    if (const auto* paths = details.description.getArray())
        for (const auto& path : *paths)
            if (juce::File::isAbsolutePath (path.toString()))
                files.add (juce::File (path.toString()));

    return files;
}

//==============================================================================
SlotGestures::SlotGestures (SampleComponent& slotToWatch, int slotIndex, std::function<void (int)> onMenuRequested,
                            std::function<void (int)> onEditRequested)
    : slot (slotToWatch), index (slotIndex), onMenu (std::move (onMenuRequested)), onEdit (std::move (onEditRequested))
{
    slot.addMouseListener (this, true);
}

SlotGestures::~SlotGestures()
{
    slot.removeMouseListener (this);
}

void SlotGestures::mouseDown (const juce::MouseEvent& e)
{
    // A button answers any mouse button itself: a right-click on it is its own.
    if (e.mods.isPopupMenu() && dynamic_cast<juce::Button*> (e.eventComponent) == nullptr)
        onMenu (index);
}

void SlotGestures::mouseDrag (const juce::MouseEvent& e)
{
    // Events from children carry the child's coordinates, while waveformArea is in the slot's.
    const auto start = e.getEventRelativeTo (&slot).getMouseDownPosition();

    if (e.eventComponent != &slot || slot.getPreview().getSample() == nullptr || ! e.mods.isLeftButtonDown()
        || ! waveformArea.contains (start) || e.getDistanceFromDragStart() < dragThreshold)
        return;

    // Drag events keep arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&slot))
        if (! container->isDragAndDropActive())
            container->startDragging (dragDescriptionPrefix + juce::String (index), &slot);
}

void SlotGestures::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &slot && slot.getPreview().getSample() != nullptr && waveformArea.contains (e.getPosition()))
        onEdit (index);
}

} // namespace Vesk
