/*
 * Ties the editor's model to a session file and to an autosave of the running work. Model changes
 * arrive in changed(), which starts a timer whose callback hands a snapshot of the session to a
 * one-thread pool. Saving and opening meet in becomeOpen(), which records the state that
 * hasUnsavedChanges() compares with, while work brought back goes through restore(), which leaves
 * that state empty. quit() ends the autosave for good by dropping its object.
 */
#include "gui/model/SessionDocument.h"

#include "gui/app/FileDialogKeys.h"

namespace Vesk
{

namespace
{
    const juce::String recentSessionsKey { "recentSessions" };
    const juce::String sessionPattern { "*" + SessionFormat::fileExtension };

    juce::File withSessionExtension (const juce::File& chosen)
    {
        // An extension already there is replaced, not added to: a name typed as "set.v2" becomes
        // "set" with the session extension.
        return chosen.hasFileExtension (SessionFormat::fileExtension) ? chosen : chosen.withFileExtension (SessionFormat::fileExtension);
    }
}

SessionDocument::SessionDocument (EditorModel& m, LoadController& l, juce::PropertiesFile& s, const juce::File& workFolder)
    : model (m), loads (l), settings (s)
{
    recent.setMaxNumberOfItems (maxRecentSessions);
    recent.restoreFromString (settings.getValue (recentSessionsKey));

    if (workFolder != juce::File())
        autosave = std::make_unique<RunAutosave> (workFolder);

    model.addListener (this);
}

SessionDocument::~SessionDocument()
{
    model.removeListener (this);
    // The jobs use members of this object. The two counters are declared after the pool and so are
    // destroyed before it, which is why the wait is here and not left to the pool's destructor.
    waitForAutosave();
}

bool SessionDocument::hasUnsavedChanges() const
{
    // An empty savedState counts as unsaved, whether the bank was never saved, was restored, or
    // was opened with sources found elsewhere.
    return ! savedState.has_value() || *savedState != model.state() || savedConversion != model.conversion();
}

juce::String SessionDocument::windowTitle() const
{
    const juce::String programName { JUCE_APPLICATION_NAME_STRING };

    if (file == juce::File())
        return programName;

    const auto enDash = juce::String::charToString ((juce::juce_wchar) 0x2013);
    return file.getFileNameWithoutExtension() + (hasUnsavedChanges() ? "*" : "") + " " + enDash + " " + programName;
}

Session SessionDocument::currentSession() const
{
    return sessionOf (model.state(), model.conversion());
}

void SessionDocument::titleChanged()
{
    if (onTitleChanged != nullptr)
        onTitleChanged();
}

// The delay runs from the first change: changes at 0, 100 and 200 ms lead to one autosave at about
// 250 ms, which holds all three because the session is read when the timer fires.
void SessionDocument::changed()
{
    titleChanged();

    // Not restarted by each change, so that steady typing still gets saved.
    if (autosave != nullptr && ! isTimerRunning())
        startTimer (autosaveDelayMs);
}

//==============================================================================
void SessionDocument::save()
{
    if (file == juce::File())
        saveAs();
    else
        saveTo (file);
}

void SessionDocument::saveAs()
{
    const auto suggested = file != juce::File()
                               ? file
                               : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                     .getChildFile (model.bank().name + SessionFormat::fileExtension);

    // Held in a member so that the chooser outlives this call; the next dialog replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Save the session as...", suggested, sessionPattern);
    launchWithKeyboard (*chooser,
                        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting,
                        [this] (const juce::FileChooser& fc)
                        {
                            // An empty result means that the dialog was cancelled, and then
                            // nothing changes.
                            if (fc.getResult() != juce::File())
                                saveTo (withSessionExtension (fc.getResult()));
                        });
}

bool SessionDocument::saveTo (const juce::File& sessionFile)
{
    // Nothing here is updated until the write has succeeded, so a failed save leaves the open file
    // and the unsaved mark as they were.
    const auto written = writeSession (currentSession(), sessionFile);

    if (written.failed())
    {
        model.showStatus ("Save fail. " + sessionFile.getFileName() + ": " + written.getErrorMessage(), StatusLine::Tone::warning,
                          "Session not saved: " + sessionFile.getFullPathName() + ": " + written.getErrorMessage());
        return false;
    }

    becomeOpen (sessionFile, true);
    model.showStatus ("Saved " + sessionFile.getFileName(), StatusLine::Tone::neutral);
    return true;
}

void SessionDocument::openDialog()
{
    chooser = std::make_unique<juce::FileChooser> ("Open a session...",
                                                   file != juce::File() ? file.getParentDirectory()
                                                                        : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   sessionPattern);
    launchWithKeyboard (*chooser,
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [this] (const juce::FileChooser& fc)
                        {
                            if (fc.getResult() != juce::File())
                                open (fc.getResult());
                        });
}

void SessionDocument::open (const juce::File& sessionFile)
{
    // becomeOpen() takes the model's present state for the saved one, so it has to wait until the
    // loaded bank is in the model. Until then the previous file stays the open one.
    loads.openSession (sessionFile, [this, sessionFile] (const SessionLoadResult& loaded)
    {
        // Sources found elsewhere are new places, which the file does not hold yet.
        becomeOpen (sessionFile, ! loaded.located.changed);
    });
}

// With matchesFile false, the empty savedState alone keeps the session marked as unsaved. The
// title is told last, as windowTitle() reads the fields set here.
void SessionDocument::becomeOpen (const juce::File& sessionFile, bool matchesFile)
{
    file = sessionFile;
    savedConversion = model.conversion();

    if (matchesFile)
        savedState = model.state();
    else
        savedState.reset();

    remember (sessionFile);

    titleChanged();
}

void SessionDocument::remember (const juce::File& sessionFile)
{
    // A file already listed moves to the front instead of appearing twice. The settings are
    // written at once, so the list does not depend on a normal quit.
    recent.addFile (sessionFile);
    settings.setValue (recentSessionsKey, recent.toString());
    settings.saveIfNeeded();
}

juce::Array<juce::File> SessionDocument::getRecentSessions() const
{
    juce::Array<juce::File> files;

    for (int i = 0; i < recent.getNumFiles(); ++i)
        files.add (recent.getFile (i));

    return files;
}

//==============================================================================
bool SessionDocument::restoreLeftBehind()
{
    if (autosave == nullptr)
        return false;

    const auto leftBehind = RunAutosave::findLeftBehind (autosave->getFile().getParentDirectory());

    if (! leftBehind)
        return false;

    // The work is this run's once it is written here: only then does the old file go.
    restore (*leftBehind, "Restored the bank from the last run", [this, work = *leftBehind]
    {
        // Called directly, the callback queues the write without the delay and stops a timer that
        // the restored bank may have started, so one job covers both.
        timerCallback();
        waitForAutosave();
        RunAutosave::discard (work);
    });

    // True here means that the restore has been asked for; the bank arrives later, in the
    // callback.
    return true;
}

std::optional<juce::File> SessionDocument::getLastBeforeQuitting() const
{
    if (autosave == nullptr)
        return std::nullopt;

    const auto kept = RunAutosave::lastBeforeQuitting (autosave->getFile().getParentDirectory());
    return kept.existsAsFile() ? std::optional<juce::File> (kept) : std::nullopt;
}

void SessionDocument::openLastBeforeQuitting()
{
    // With no callback passed, nothing here discards the kept file, so it can be opened again.
    if (const auto kept = getLastBeforeQuitting())
        restore (*kept, "Opened the last bank before quitting", {});
}

void SessionDocument::restore (const juce::File& work, const juce::String& statusText, std::function<void()> whenRestored)
{
    // The autosave remembers which session file was open. That file becomes the open one again,
    // not the autosave itself, so save() writes to the former; if there was none, save() asks for
    // a file.
    const auto sessionFileThen = RunAutosave::openSessionFileOf (work);

    loads.openSession (work, [this, sessionFileThen, statusText, whenRestored] (const SessionLoadResult& loaded)
    {
        // The work restored is what the session file did not hold yet.
        file = sessionFileThen;
        // savedConversion can stay as it is, because hasUnsavedChanges() stops at the empty state.
        savedState.reset();

        if (loaded.failures.isEmpty())
            model.showStatus (statusText, StatusLine::Tone::neutral);

        titleChanged();

        // Comes last because the callback may autosave at once, and that snapshot includes the
        // file set above.
        if (whenRestored != nullptr)
            whenRestored();
    });
}

void SessionDocument::quit()
{
    if (autosave == nullptr)
        return;

    // A change made less than autosaveDelayMs ago is not written yet.
    if (isTimerRunning())
    {
        // A running timer means changes that no job has been queued for. Earlier jobs must end
        // first, since writeAutosave() writes on this thread and an older state could otherwise
        // land after the newer one.
        stopTimer();
        waitForAutosave();
        writeAutosave();
    }

    // Needed without a running timer too: the timer stops when a job is queued, not when it is
    // written.
    waitForAutosave();
    autosave->keepAsLastBeforeQuitting();
    // From here on the null pointer keeps later changes and a second quit() from autosaving.
    autosave = nullptr;
}

//==============================================================================
void SessionDocument::timerCallback()
{
    // A juce::Timer repeats, so it is stopped to fire once per delay; the next change can then
    // start it again.
    stopTimer();

    if (autosave == nullptr)
        return;

    // If jobs 4 and 5 are both queued, job 4 finds newestAutosave at 5 and writes nothing, and job
    // 5 writes. The session is captured by value on the message thread, so the worker never reads
    // the model. A skipped job still counts down, or waitForAutosave() would never return.
    const auto job = ++newestAutosave;
    ++autosavesUnwritten;

    autosaveThread.addJob ([this, job, session = currentSession(), openFile = file]
    {
        // A newer state waits behind this one: writing this one would be undone at once.
        if (job == newestAutosave)
            autosave->write (session, openFile);

        --autosavesUnwritten;
    });
}

void SessionDocument::waitForAutosave()
{
    while (autosavesUnwritten > 0)
        juce::Thread::sleep (1);
}

void SessionDocument::writeAutosave()
{
    // Needs a non-null autosave and no job still writing; quit() sees to both before calling.
    autosave->write (currentSession(), file);
}

} // namespace Vesk
