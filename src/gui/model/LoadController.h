#pragma once

#include "bank/sample/Placement.h"
#include "bank/session/SessionLoading.h"
#include "gui/model/BackgroundLoad.h"
#include "gui/model/EditorModel.h"

#include <optional>
#include <set>

namespace Vesk
{

/** Brings files into the model: files placed on the slots, each loading in
    the background while the model tells its progress, and banks read from
    their folders. What lands becomes one step of the model's history; what could
    not be loaded is told in its status line. Message thread. */
class LoadController
{
public:
    static constexpr int numSlots = ModuleFormat::numChannels;

    explicit LoadController (EditorModel& model);

    /** Stops what is still loading: nothing of it lands. */
    ~LoadController();

    /** Audio files placed on a slot: they fill that slot, then the empty
        slots after it (a slot that is loading counts as filled), in their
        order. They load in the background and make one step once all have
        landed. The status line names the files refused and those for which
        no slot was free. */
    void placeFiles (int slotIndex, const juce::Array<juce::File>& files);

    /** Audio files placed into the empty slots, first to last, as one step;
        the files beyond the empty slots are not placed. */
    void placeInEmptySlots (const juce::Array<juce::File>& files);

    /** Audio files that came with the bank folder or session just being
        opened (openBank, openSession): once it has been read, whether or not
        it gave a bank, they are placed into the empty slots (see
        Vesk::emptySlotsForFiles). notOpened are the other bank folders and
        sessions that came with them, which the status line names as refused,
        after what the opening told. Cancelling the opening drops them. */
    void placeOnceOpened (const juce::Array<juce::File>& files, const juce::Array<juce::File>& notOpened);

    /** Whether a file is loading into the slot. Until it lands, the slot
        keeps its sample: an export takes that one. */
    bool isLoading (int slotIndex) const noexcept   { return slotLoads[(size_t) slotIndex] != nullptr; }

    /** Reads the bank in the folder in the background (see Vesk::readBank),
        then replaces the whole bank with it, as one step. Loads under way are
        dropped. A folder without a bank changes nothing and says so. */
    void openBank (const juce::File& folder);

    /** Told once a session's bank is the model's. */
    using SessionOpened = std::function<void (const SessionLoadResult&)>;

    /** Reads a session file, looks for its sources and loads them in the
        background (see Vesk::loadSession), then replaces the whole bank with
        the session's, as one step, and tells whenOpened. Loads under way are
        dropped. A file that is refused changes nothing and says why. */
    void openSession (const juce::File& sessionFile, SessionOpened whenOpened);

    /** Whether a bank folder or a session is being opened. */
    bool isOpeningBank() const noexcept     { return pendingBankRead != nullptr || pendingSessionLoad != nullptr; }

    /** Whether any file is loading into a slot, or a bank is being read. */
    bool isLoadingAnything() const;

    /** Stops every load and bank opening under way; nothing of them lands. */
    void cancelLoads();

    /** Swaps two slots' samples and names (see Vesk::swapSlots), as one
        step; a slot that is loading is left alone. */
    void swapSlots (int indexA, int indexB);

    /** Empties a slot as it is at start-up, as one step, unless it is loading. */
    void clearSlot (int index);

    /** Undoes the last step; while files are loading, drops those loads instead. */
    void undo();

    /** Redoes the last step undone; loads under way are dropped. */
    void redo();

private:
    EditorModel& model;

    /** Files placed on the slots together: one step and one status once the
        last has landed. A placement made while one is loading joins it. */
    struct Placement
    {
        std::set<int> slotsLoading;
        juce::String openingProblems;
        juce::Array<LoadFailure> failures;
        juce::Array<juce::File> notOpened;
        juce::Array<juce::File> notPlaced;
        bool anyLoaded = false;
    };

    std::optional<Placement> placement;

    /** What placeOnceOpened was given, until the opening ends. */
    juce::Array<juce::File> filesAfterOpening, notOpenedWithOpening;

    juce::SharedResourcePointer<LoadThreads> loadThreads;
    std::array<std::shared_ptr<BackgroundLoad>, numSlots> slotLoads;
    StatusLine statusBeforeOpening;
    std::shared_ptr<BackgroundTask<BankReadResult>> pendingBankRead;
    std::shared_ptr<BackgroundTask<SessionLoadResult>> pendingSessionLoad;

    /** Whether each slot holds a sample or is loading one. */
    std::array<bool, numSlots> filledSlots() const;

    /** Starts loading the files into the target slots as part of the
        placement, and counts the files beyond the targets as not placed. */
    void place (const juce::Array<int>& targets, const juce::Array<juce::File>& files);

    /** Places the files that waited for an opening, which told openingProblems. */
    void placeFilesAfterOpening (const juce::String& openingProblems);

    /** Loads a file into a slot in the background, replacing a load that runs there. */
    void startLoading (int slotIndex, const juce::File& file);
    void cancelLoad (int slotIndex);
    void loadEnded (int slotIndex, const LoadResult& result);
    void finishPlacement();
    void bankRead (const juce::File& folder, const BankReadResult& read);
    void showOpening (const juce::File& fileOrFolder);
    void sessionLoaded (const juce::File& sessionFile, const SessionLoadResult& loaded, const SessionOpened& whenOpened);

    JUCE_DECLARE_NON_COPYABLE (LoadController)
};

} // namespace Vesk
