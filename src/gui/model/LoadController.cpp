/*
 * Loads files, banks and sessions in the background and hands the results to the model. Files go
 * through place and startLoading to loadEnded, and the last slot to end closes the shared
 * placement in finishPlacement. Opening a bank or session first drops all loads under way, then
 * replaces the bank, and only then places the files that waited for it. slotLoads and the two
 * pending pointers tell what is under way, so each is emptied before the model hears of an end.
 */
#include "gui/model/LoadController.h"

#include "gui/app/BenchmarkLog.h"
#include "gui/model/StatusText.h"

namespace Vesk
{

LoadController::LoadController (EditorModel& m) : model (m)
{
}

LoadController::~LoadController()
{
    // Each load's callback holds this object, so it must not land later. Unlike cancelLoads, this
    // tells the model nothing.
    for (auto& load : slotLoads)
        if (load != nullptr)
            load->cancel();

    if (pendingBankRead != nullptr)
        pendingBankRead->cancel();

    if (pendingSessionLoad != nullptr)
        pendingSessionLoad->cancel();
}

void LoadController::placeFiles (int slotIndex, const juce::Array<juce::File>& files)
{
    // The chosen slot takes the first file even if it is filled, so at least one load starts and
    // its end closes the placement. That relies on files not being empty.
    place (slotsForFiles (filledSlots(), slotIndex, files.size()), files);
}

void LoadController::placeInEmptySlots (const juce::Array<juce::File>& files)
{
    // place leaves a placement open even without targets, which is why it can be read below. If an
    // earlier placement is still loading, these files join it and are reported with it.
    place (emptySlotsForFiles (filledSlots(), files.size()), files);

    // Nothing to wait for when no file found a slot.
    if (placement->slotsLoading.empty())
        finishPlacement();
}

void LoadController::placeOnceOpened (const juce::Array<juce::File>& files, const juce::Array<juce::File>& notOpened)
{
    filesAfterOpening = files;
    notOpenedWithOpening = notOpened;
}

std::array<bool, LoadController::numSlots> LoadController::filledSlots() const
{
    std::array<bool, numSlots> filled {};

    // Counting a loading slot as filled keeps a second placement from taking the slot that a first
    // one is waiting for.
    for (size_t i = 0; i < filled.size(); ++i)
        filled[i] = model.slot ((int) i).sample != nullptr || isLoading ((int) i);

    return filled;
}

void LoadController::place (const juce::Array<int>& targets, const juce::Array<juce::File>& files)
{
    if (! placement.has_value())
        placement = Placement {};

    // Targets and files pair up by position: with 3 files and 2 targets, files 0 and 1 load and
    // file 2 is noted as not placed.
    for (int i = 0; i < targets.size(); ++i)
    {
        // A slot already in the set stays there once: the load it had is cancelled, and the new
        // one's end takes it out.
        placement->slotsLoading.insert (targets[i]);
        startLoading (targets[i], files[i]);
    }

    for (int i = targets.size(); i < files.size(); ++i)
        placement->notPlaced.add (files[i]);
}

void LoadController::placeFilesAfterOpening (const juce::String& openingProblems)
{
    // Emptied as they are taken, so a later opening cannot place them again.
    const auto files = std::exchange (filesAfterOpening, {});
    const auto notOpened = std::exchange (notOpenedWithOpening, {});

    if (files.isEmpty() && notOpened.isEmpty())
        return;

    // The empty slots are looked up only now, so they are those of the bank just opened, or of the
    // old one if the opening was refused.
    place (emptySlotsForFiles (filledSlots(), files.size()), files);
    // Carried along because the placement's own report replaces the status line and would
    // otherwise lose what the opening told.
    placement->openingProblems = openingProblems;
    placement->notOpened.addArray (notOpened);

    // Nothing to wait for when no file found a slot.
    if (placement->slotsLoading.empty())
        finishPlacement();
}

void LoadController::startLoading (int slotIndex, const juce::File& file)
{
    cancelLoad (slotIndex);
    auto& load = slotLoads[(size_t) slotIndex];
    // The qualifier is needed: the member of the same name hides the free function.
    load = Vesk::startLoading (*loadThreads, file, [this, slotIndex] (const LoadResult& result) { loadEnded (slotIndex, result); });
    // The model keeps this function, so it holds the load weakly and does not prolong its life.
    // Once the load is gone, it reads as complete.
    model.showSlotLoading (slotIndex, [weakLoad = std::weak_ptr<BackgroundLoad> (load)]
                           {
                               const auto running = weakLoad.lock();
                               return running != nullptr ? running->getProgress() : 1.0;
                           });
    BenchmarkLog::note ("load started");
}

void LoadController::cancelLoad (int slotIndex)
{
    // Leaves the placement alone: startLoading still expects the slot to end, while cancelLoads
    // drops the placement itself.
    if (auto load = std::exchange (slotLoads[(size_t) slotIndex], nullptr))
    {
        load->cancel();
        model.showSlotLoading (slotIndex, nullptr);
    }
}

void LoadController::loadEnded (int slotIndex, const LoadResult& result)
{
    slotLoads[(size_t) slotIndex] = nullptr;
    model.showSlotLoading (slotIndex, nullptr);

    // The sample has to be in the model before finishPlacement, whose endPlacement records what
    // was placed so far as one step.
    if (result.wasOk())
        model.placeLoadedSample (slotIndex, result.sample);
    else
        model.showSlotRefusal (slotIndex, StatusText::loadFailure (result.failure));

    if (! placement.has_value() || placement->slotsLoading.erase (slotIndex) == 0)
        return;

    if (result.wasOk())
        placement->anyLoaded = true;
    else
        placement->failures.add (result.failure);

    // With slots 2 and 5 loading, the end of 2 leaves 5 in the set and waits; the end of 5 empties
    // it and finishes.
    if (placement->slotsLoading.empty())
        finishPlacement();
}

void LoadController::finishPlacement()
{
    // Taken out first, so that a placement begun in answer to the model's changes starts afresh.
    const auto finished = std::exchange (placement, std::nullopt);
    model.endPlacement();

    juce::StringArray problems { finished->openingProblems,
                                 StatusText::placement (finished->failures, finished->notOpened, finished->notPlaced) };
    problems.removeEmptyStrings();

    // Any problem is shown even if other files loaded. Without problems, an old failure goes only
    // if something did load.
    if (! problems.isEmpty())
        model.showLoadFailure (problems.joinIntoString (". "));
    else if (finished->anyLoaded)
        model.clearLoadFailure();
}

//==============================================================================
void LoadController::openBank (const juce::File& folder)
{
    // Has to come before the task starts, since it cancels any pending opening and would cancel
    // this one too.
    showOpening (folder);

    pendingBankRead = BackgroundTask<BankReadResult>::start (*loadThreads,
                                                             [folder] (const LoadProgress& progress) { return readBank (folder, progress); },
                                                             [this, folder] (const BankReadResult& read) { bankRead (folder, read); });
}

void LoadController::bankRead (const juce::File& folder, const BankReadResult& read)
{
    pendingBankRead = nullptr;

    const auto problems = read.isBank ? StatusText::openedBank (folder, read) : StatusText::noBank (folder);

    if (read.isBank)
        model.openBank (read);

    // The bank is in place before the waiting files are, so they fill its empty slots and form a
    // step after the opening's.
    model.showLoadFailure (problems);
    placeFilesAfterOpening (problems);
}

void LoadController::showOpening (const juce::File& fileOrFolder)
{
    // Cancelling first matters for the saved line: if A is still opening when B is asked for, this
    // puts back the line from before A, and that one is saved instead of "Opening A...".
    cancelLoads();
    statusBeforeOpening = model.status();
    model.showStatus ("Opening " + fileOrFolder.getFileName() + "...", StatusLine::Tone::neutral);
}

void LoadController::openSession (const juce::File& sessionFile, SessionOpened whenOpened)
{
    showOpening (sessionFile);

    pendingSessionLoad = BackgroundTask<SessionLoadResult>::start (*loadThreads,
                                                                   [sessionFile] (const LoadProgress& progress) { return loadSession (sessionFile, progress); },
                                                                   [this, sessionFile, whenOpened] (const SessionLoadResult& loaded)
                                                                   {
                                                                       sessionLoaded (sessionFile, loaded, whenOpened);
                                                                   });
}

void LoadController::sessionLoaded (const juce::File& sessionFile, const SessionLoadResult& loaded, const SessionOpened& whenOpened)
{
    pendingSessionLoad = nullptr;

    if (loaded.cancelled)
        return;

    if (! loaded.wasOpened())
    {
        const auto refusal = StatusText::sessionRefused (sessionFile, loaded.failure);
        model.showLoadFailure (refusal);
        // A refused session leaves the current bank, and the waiting files go into its empty
        // slots.
        placeFilesAfterOpening (refusal);
        return;
    }

    model.openSession (loaded.session, loaded.samples);
    const auto problems = StatusText::placement (loaded.failures, {}, {});
    model.showLoadFailure (problems);

    // Told after the model has the session but before waiting files begin to load, so the callee
    // sees the session's bank without them.
    if (whenOpened != nullptr)
        whenOpened (loaded);

    placeFilesAfterOpening (problems);
}

//==============================================================================
bool LoadController::isLoadingAnything() const
{
    return isOpeningBank() || std::any_of (slotLoads.begin(), slotLoads.end(), [] (const auto& load) { return load != nullptr; });
}

void LoadController::cancelLoads()
{
    for (int i = 0; i < numSlots; ++i)
        cancelLoad (i);

    placement.reset();
    filesAfterOpening.clear();
    notOpenedWithOpening.clear();

    // The line goes back to what it told before the opening.
    auto bankRead = std::exchange (pendingBankRead, nullptr);
    // Both pointers are cleared before the status changes, so isOpeningBank() is already false for
    // anyone told of it.
    auto sessionLoad = std::exchange (pendingSessionLoad, nullptr);

    if (bankRead != nullptr)
        bankRead->cancel();

    if (sessionLoad != nullptr)
        sessionLoad->cancel();

    // Only an opening saves a line; without one under way, statusBeforeOpening may date from an
    // earlier opening.
    if (bankRead != nullptr || sessionLoad != nullptr)
        model.showStatusLine (statusBeforeOpening);
}

void LoadController::swapSlots (int indexA, int indexB)
{
    // A load lands at the index it started with, so after a swap it would replace the other slot's
    // sample.
    if (! (isLoading (indexA) || isLoading (indexB)))
        model.swapSlots (indexA, indexB);
}

void LoadController::clearSlot (int index)
{
    // Otherwise the load would fill the slot again after it was emptied.
    if (! isLoading (index))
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
    // Unlike undo, this drops the loads and still takes its step, so no file lands on the state
    // brought back.
    cancelLoads();
    model.redo();
}

} // namespace Vesk
