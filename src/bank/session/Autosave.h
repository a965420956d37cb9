#pragma once

#include "bank/session/Session.h"

namespace Vesk
{

/** Where the program keeps the work of its runs:
    $XDG_STATE_HOME/vesk-tolva-bank-maker, or ~/.local/state/vesk-tolva-bank-maker
    when XDG_STATE_HOME is unset or not an absolute path. */
juce::File stateFolder();

//==============================================================================
/** One run's autosave: a session file "<run>.tolva" in the state folder, and
    beside it "<run>.lock", which the run holds locked (flock) while it lives.
    The system lets go of a lock when its process ends however it ends, so a
    file whose lock nobody holds was left by a run that never quit: it
    crashed, was killed, or the power went.

    Several windows may run at once, each with its own files. write() may be
    called on any thread, one call at a time; the rest on the thread that
    made the object. */
class RunAutosave
{
public:
    /** Takes a fresh run's files in the folder, making the folder if need be. */
    explicit RunAutosave (const juce::File& folder);

    /** Lets go of the lock and leaves the files: a run that ends without
        keepAsLastBeforeQuitting() counts as one that never quit. */
    ~RunAutosave();

    const juce::File& getFile() const noexcept      { return file; }

    /** Replaces the autosave with the session, whole or not at all (see
        replaceWithSyncedText), noting the session file that the window had
        open, if any. */
    juce::Result write (const Session& session, const juce::File& openSessionFile);

    /** A normal quit: the run's work becomes the last bank before quitting
        (if it wrote any), and its files go. */
    void keepAsLastBeforeQuitting();

    //==============================================================================
    /** The newest autosave in the folder left by a run that never quit; none
        when there is none, or when every one belongs to a run still going. */
    static std::optional<juce::File> findLeftBehind (const juce::File& folder);

    /** How many runs, this one among them, hold their locks in the folder now. */
    static int runsGoing (const juce::File& folder);

    /** Removes an autosave left behind, with its lock, once its work is taken. */
    static void discard (const juce::File& autosave);

    /** Where a normal quit keeps the work of the run: "last-before-quitting.tolva". */
    static juce::File lastBeforeQuitting (const juce::File& folder);

    /** The session file that the window had open when the autosave was
        written; none when it had none, or the autosave cannot be read. */
    static juce::File openSessionFileOf (const juce::File& autosave);

private:
    juce::File file, lockFile;
    int lockDescriptor = -1;
    bool wroteAny = false;

    JUCE_DECLARE_NON_COPYABLE (RunAutosave)
};

} // namespace Vesk
