#pragma once

#include "gui/slot/SampleComponent.h"

namespace Vesk
{

/** What a slot's right-click menu offers. */
enum class SlotAction
{
    load = 1,   ///< "Load...": the slot's open dialog
    clear,      ///< "Clear": the slot as at start-up
    showFile,   ///< "Show file in folder": the sample's file in the file manager
    edit        ///< "Edit...": the sample's edit view
};

/** The right-click menu of a slot; items that would do nothing are greyed. */
juce::PopupMenu createSlotMenu (bool hasSample, bool isAsAtStartUp);

/** Where a drag of a slot's waveform comes from: the slot's index. */
std::optional<int> draggedSlotIndex (const juce::DragAndDropTarget::SourceDetails& details);

/** The files that a drag from within the window carries to be dropped as
    from a file manager (the sample browser's list gives their paths as an
    array); none for any other drag. */
juce::Array<juce::File> draggedFiles (const juce::DragAndDropTarget::SourceDetails& details);

//==============================================================================
/** Listens to one slot's mouse, children included: a right-click asks for
    its menu, a double-click on a loaded slot's waveform for its edit view, and a drag that starts on a loaded slot's waveform carries the
    slot (through the enclosing DragAndDropContainer) to be dropped on another.
    Message thread. */
class SlotGestures : private juce::MouseListener
{
public:
    SlotGestures (SampleComponent& slotToWatch, int slotIndex, std::function<void (int slotIndex)> onMenuRequested,
                  std::function<void (int slotIndex)> onEditRequested);
    ~SlotGestures() override;

private:
    SampleComponent& slot;
    const int index;
    const std::function<void (int)> onMenu;
    const std::function<void (int)> onEdit;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    JUCE_DECLARE_NON_COPYABLE (SlotGestures)
};

} // namespace Vesk
