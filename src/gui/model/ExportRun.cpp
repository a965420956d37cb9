/*
 * Runs one export at a time, from the folder dialog to the outcome in the status line.
 * chooseLocation leads to start, which refuses or creates the BackgroundExport; its callbacks feed
 * progress to the model and end in finished. The running pointer is the only record that an export
 * is under way.
 */
#include "gui/model/ExportRun.h"

#include "gui/app/BenchmarkLog.h"
#include "gui/app/FileDialogKeys.h"

namespace Vesk
{

ExportRun::ExportRun (EditorModel& m, std::function<void (bool)> whenRunningChanges)
    : model (m), runningChanged (std::move (whenRunningChanges))
{
}

ExportRun::~ExportRun()
{
    // The export's callbacks use this object and its model, so the export has to end before either
    // goes.
    running.reset();
}

void ExportRun::chooseLocation()
{
    // Kept as a member because the dialog is still open after this function returns, and a
    // juce::FileChooser has to outlive its dialog.
    chooser = std::make_unique<juce::FileChooser> ("Select export location...",
                                                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   juce::String(),
                                                   true, false, nullptr);

    launchWithKeyboard (*chooser,
                        juce::FileBrowserComponent::openMode
                            | juce::FileBrowserComponent::canSelectDirectories
                            | juce::FileBrowserComponent::warnAboutOverwriting,
                        [this] (const juce::FileChooser& fc) { start (fc.getResult()); });
}

void ExportRun::start (const juce::File& location)
{
    if (isRunning())
        return;

    // A missing source would leave its channel out of the bank on the card.
    const auto& missing = model.state().missingSources;

    // Only the first gap is named, counted from 1: an entry at index 2 gives "Missing sample 3".
    if (const auto first = std::find_if (missing.begin(), missing.end(), [] (const auto& entry) { return entry.has_value(); });
        first != missing.end())
    {
        model.showStatus ("Export fail. Missing sample " + juce::String (std::distance (missing.begin(), first) + 1));
        return;
    }

    const auto& bank = model.bank();
    const auto numSamples = (int) std::count_if (bank.slots.begin(), bank.slots.end(),
                                                 [] (const BankSlot& slot) { return slot.sample != nullptr; });
    model.showExportProgress (0, numSamples);
    // Told before running is set, so a callee has to go by the argument, as isRunning() still
    // answers false.
    runningChanged (true);
    BenchmarkLog::note ("export started");

    running = std::make_unique<BackgroundExport> (bank, location, model.conversion(), BackgroundExport::Callbacks {
        [this] (int converted, int total) { model.showExportProgress (converted, total); },
        [this] (const ExportResult& result) { finished (result); } });
}

void ExportRun::finished (const ExportResult& result)
{
    running.reset();
    // Here isRunning() already agrees with the argument.
    runningChanged (false);
    model.showExportResult (result);
    BenchmarkLog::note ("export finished");
}

} // namespace Vesk
