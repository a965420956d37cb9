#pragma once

#include "gui/model/BackgroundExport.h"
#include "gui/model/EditorModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The export as the window runs it: the folder dialog, then the bank that
    the model holds written on a thread of its own, its progress and outcome
    shown in the model's status line. Message thread. */
class ExportRun
{
public:
    /** runningChanged is told when an export starts and when it has ended. */
    ExportRun (EditorModel& model, std::function<void (bool isRunning)> runningChanged);

    /** Waits for an export still running: cut off, it would leave the bank half written. */
    ~ExportRun();

    /** Asks for the export folder; the bank is written when the dialog closes. */
    void chooseLocation();

    /** Starts writing the bank into location (see Vesk::exportBank), converted
        as the model's choices say, and returns. Does nothing while an export runs. */
    void start (const juce::File& location);

    bool isRunning() const noexcept     { return running != nullptr; }

private:
    EditorModel& model;
    const std::function<void (bool)> runningChanged;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<BackgroundExport> running;

    void finished (const ExportResult& result);

    JUCE_DECLARE_NON_COPYABLE (ExportRun)
};

} // namespace Vesk
