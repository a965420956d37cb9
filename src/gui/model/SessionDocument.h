#pragma once

#include "bank/session/Autosave.h"
#include "gui/model/OnDemandThreadPool.h"
#include "gui/model/LoadController.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace Vesk
{

/** The session the window has open, and the work it keeps: saving and
    opening session files, the recent ones, the window's title, the autosave
    of every change and the work restored after a run that never quit.

    Message thread; the autosave is written on a thread of its own.
*/
class SessionDocument : private EditorModel::Listener,
                        private juce::Timer
{
public:
    /** How long after a change the autosave is written, at the latest. */
    static constexpr int autosaveDelayMs = 250;

    static constexpr int maxRecentSessions = 10;

    /** The work is autosaved in workFolder (see RunAutosave); none keeps
        nothing. The recent sessions are kept in settings. */
    SessionDocument (EditorModel& model, LoadController& loads, juce::PropertiesFile& settings, const juce::File& workFolder);

    /** Waits for an autosave being written. The run's files stay: only quit() counts as quitting. */
    ~SessionDocument() override;

    /** The session file open; none before one is saved or opened. */
    const juce::File& getFile() const noexcept      { return file; }

    /** Whether the bank differs from the session file as last saved or opened. */
    bool hasUnsavedChanges() const;

    /** "<session> – Vesk Tolva Bank Maker", with a "*" after the session's
        name while it has unsaved changes; with no session open, the
        program's name alone. */
    juce::String windowTitle() const;

    /** Told when windowTitle() may read otherwise. */
    std::function<void()> onTitleChanged;

    //==============================================================================
    /** Saves into the session file open, asking for one ("Save the session
        as...") when there is none. */
    void save();

    /** Asks for a file and saves into it; it becomes the session open. */
    void saveAs();

    /** Saves the bank as a session file, which becomes the one open. A
        failure is told in the status line. */
    bool saveTo (const juce::File& sessionFile);

    /** Asks for a session file ("Open a session...") and opens it. */
    void openDialog();

    /** Opens a session file in the background (see LoadController::openSession);
        once its bank is the model's it is the session open. */
    void open (const juce::File& sessionFile);

    /** The session files last saved or opened, the newest first. */
    juce::Array<juce::File> getRecentSessions() const;

    //==============================================================================
    /** Restores the work of an earlier run that never quit, if any, as one
        step, saying "Restored the bank from the last run". Returns whether
        there was any. */
    bool restoreLeftBehind();

    /** The work as it was when the program last quit, if it kept any. */
    std::optional<juce::File> getLastBeforeQuitting() const;

    /** Brings back the work as it was when the program last quit, as one step. */
    void openLastBeforeQuitting();

    /** A normal quit: the work not yet autosaved is written, and the work of
        the run, if it changed anything, is kept as the last bank before
        quitting. Nothing is autosaved after it. */
    void quit();

    /** Writes the autosave at once, as the timer would. */
    void timerCallback() override;

    /** Waits until the autosaves asked for so far are written. */
    void waitForAutosave();

private:
    EditorModel& model;
    LoadController& loads;
    juce::PropertiesFile& settings;
    juce::RecentlyOpenedFilesList recent;
    std::unique_ptr<RunAutosave> autosave;
    OnDemandThreadPool autosaveThread { 1 };
    std::atomic<int> newestAutosave { 0 }, autosavesUnwritten { 0 };

    juce::File file;

    /** What the session file holds; none while the bank differs from it in
        a way no state can tell, as when its sources were found elsewhere. */
    std::optional<EditorState> savedState;
    ConversionOptions savedConversion;

    std::unique_ptr<juce::FileChooser> chooser;

    void slotChanged (int) override             { changed(); }
    void bankFieldsChanged() override           { changed(); }
    void conversionChanged() override           { changed(); }

    /** The session of the bank as it is now, as saving and the autosave write it. */
    Session currentSession() const;

    void titleChanged();
    void changed();
    void becomeOpen (const juce::File& sessionFile, bool matchesFile);
    void restore (const juce::File& work, const juce::String& statusText, std::function<void()> whenRestored);
    void remember (const juce::File& sessionFile);
    void writeAutosave();

    JUCE_DECLARE_NON_COPYABLE (SessionDocument)
};

} // namespace Vesk
