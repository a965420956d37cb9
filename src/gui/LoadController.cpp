/*
 * Starts loads into slots and reads of whole banks, and turns how they end into model changes and
 * messages. The files of a drop form a placement: placeFiles starts their loads, loadEnded takes
 * each slot off the placement's set, and the last one lets finishPlacement report on them
 * together. A bank is read in the background instead, and bankRead hands the result to the model.
 * The editing commands refuse to act on a loading slot or cancel the loads first.
 */
#include "LoadController.h"

#include "StatusText.h"

namespace Vesk
{

LoadController::LoadController (EditorModel& m, std::array<SampleComponent*, numSlots> slotViews)
    : model (m), slots (slotViews)
{
}

void LoadController::placeFiles (int slotIndex, const juce::Array<juce::File>& files)
{
    if (files.size() == 1 && files.getFirst().isDirectory())
    {
        openBank (files.getFirst());
        return;
    }

    std::array<bool, numSlots> filled {};

    // A slot still loading counts as filled, although the model holds no sample for it yet.
    for (size_t i = 0; i < slots.size(); ++i)
        filled[i] = model.slot ((int) i).sample != nullptr || slots[i]->isLoading();

    const auto targets = slotsForFiles (filled, slotIndex, files.size());

    // Files dropped while an earlier placement is still loading join it, so both are reported
    // together.
    if (! placement.has_value())
        placement.emplace();

    for (int i = 0; i < targets.size(); ++i)
    {
        placement->slotsLoading.insert (targets[i]);
        slots[(size_t) targets[i]]->openAndLoadFile (files[i]);
    }

    // Files and targets pair up by position: with five files and three targets, files 0 to 2 load
    // and files 3 and 4 are noted here.
    for (int i = targets.size(); i < files.size(); ++i)
        placement->notPlaced.add (files[i]);
}

void LoadController::loadEnded (int slotIndex, const LoadFailure* failure)
{
    if (failure == nullptr)
        model.placeLoadedSample (slotIndex, slots[(size_t) slotIndex]->sample);

    // erase returns how many entries it removed, so this both asks whether the slot belongs to the
    // placement and marks its load as ended.
    const auto placed = placement.has_value() && placement->slotsLoading.erase (slotIndex) > 0;

    if (! placed)
    {
        // A load started on the slot itself, outside any placement.
        if (failure != nullptr)
        {
            model.showLoadFailure (StatusText::loadFailure (*failure));
            return;
        }

        model.clearLoadFailure();
        model.endPlacement();
        return;
    }

    if (failure != nullptr)
        placement->failures.add (*failure);
    else
        placement->anyLoaded = true;

    if (placement->slotsLoading.empty())
        finishPlacement();
}

void LoadController::finishPlacement()
{
    // Taken out before the model is called, so that placement is already empty for whatever starts
    // next.
    const auto finished = std::exchange (placement, std::nullopt);
    model.endPlacement();

    const auto problems = StatusText::placement (finished->failures, finished->notPlaced);

    if (problems.isNotEmpty())
        model.showLoadFailure (problems);
    else if (finished->anyLoaded)
        model.clearLoadFailure();
}

//==============================================================================
void LoadController::openBank (const juce::File& folder)
{
    // This can blank the status line, so it has to come before the "Opening" message.
    cancelLoads();
    model.showStatus ("Opening " + folder.getFileName() + "...", StatusLine::Tone::neutral);

    // Both lambdas copy folder, because the caller's reference need not outlive this call.
    pendingBankRead = BackgroundTask<BankReadResult>::start (*loadThreads,
                                                             [folder] (const LoadProgress& progress) { return readBank (folder, progress); },
                                                             [this, folder] (const BankReadResult& read) { bankRead (folder, read); });
}

void LoadController::bankRead (const juce::File& folder, const BankReadResult& read)
{
    pendingBankRead = nullptr;

    if (! read.isBank)
    {
        model.showLoadFailure (StatusText::noBank (folder));
        return;
    }

    model.openBank (read);
    model.showLoadFailure (StatusText::openedBank (folder, read));
}

//==============================================================================
bool LoadController::isLoadingAnything() const
{
    return isOpeningBank() || std::any_of (slots.begin(), slots.end(), [] (const SampleComponent* slot) { return slot->isLoading(); });
}

void LoadController::cancelLoads()
{
    for (auto* slot : slots)
        slot->cancelLoad();

    // Dropped without finishPlacement, so failures gathered so far are not reported.
    placement.reset();

    if (auto bankRead = std::exchange (pendingBankRead, nullptr))
    {
        bankRead->cancel();
        model.showStatus ({});
    }
}

void LoadController::swapSlots (int indexA, int indexB)
{
    // loadEnded places a sample by slot index, so a swap during a load would leave the arriving
    // sample in the wrong one of the two slots.
    if (! (slots[(size_t) indexA]->isLoading() || slots[(size_t) indexB]->isLoading()))
        model.swapSlots (indexA, indexB);
}

void LoadController::clearSlot (int index)
{
    if (! slots[(size_t) index]->isLoading())
        model.clearSlot (index);
}

void LoadController::undo()
{
    // Files still loading are the newest change, not yet a step: undoing drops them.
    if (isLoadingAnything())
        cancelLoads();
    else
        model.undo();
}

void LoadController::redo()
{
    // Unlike undo, which stops after dropping the loads, redo drops them and still takes its step.
    cancelLoads();
    model.redo();
}

} // namespace Vesk
