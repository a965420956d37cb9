/*
 * Keeps a run's session in a file that outlives a crash, and tells by file locks which of these
 * files belong to a run still going. The constructor takes the lock beside the file, write()
 * replaces the file's text, and keepAsLastBeforeQuitting() moves it to a fixed name and clears up.
 * A later run asks findLeftBehind() for a file whose lock is free, reads the noted session path
 * with openSessionFileOf(), and removes both files with discard().
 */
#include "bank/session/Autosave.h"

#include "bank/card/DeviceSync.h"
#include "bank/session/JsonText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Vesk
{

namespace
{
    const juce::String lockExtension { ".lock" };

    /** The key that an autosave adds to its session: unknown to readers of
        sessions, which therefore read an autosave as any session. */
    const juce::Identifier openSessionKey { "autosave_open_session" };

    juce::File lockFileOf (const juce::File& autosave)
    {
        return autosave.withFileExtension (lockExtension);
    }

    /** The descriptor holding the lock, or -1 when another process holds it or it cannot be opened. */
    int takeLock (const juce::File& lockFile)
    {
        // O_CLOEXEC keeps the descriptor out of programs started by exec: one that inherited it
        // would hold the lock on after this run had ended.
        const auto descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

        if (descriptor < 0)
            return -1;

        // LOCK_NB makes a held lock fail at once; without it the call would wait until the other
        // run ended.
        if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (descriptor);
            return -1;
        }

        return descriptor;
    }

    // Tests a lock by taking it and letting it go at once. When the lock file is there but cannot
    // be opened, the run counts as still going, so its autosave is left alone.
    bool belongsToRunStillGoing (const juce::File& autosave)
    {
        const auto lockFile = lockFileOf (autosave);

        // Has to come before takeLock(), whose O_CREAT would make the missing lock file.
        if (! lockFile.existsAsFile())
            return false;

        const auto descriptor = takeLock (lockFile);

        if (descriptor < 0)
            return true;

        ::close (descriptor);
        return false;
    }

    /** Locks of runs that ended having written nothing: they tell of no work. */
    void removeLocksLeftWithoutWork (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + lockExtension, juce::File::findFiles))
        {
            const auto autosave = entry.getFile().withFileExtension (SessionFormat::fileExtension);

            // A lock without an autosave may also belong to a run that has not written yet, so the
            // lock itself is tried as well.
            if (! autosave.exists() && ! belongsToRunStillGoing (autosave))
                entry.getFile().deleteFile();
        }
    }

    bool isRunAutosave (const juce::File& file, const juce::File& folder)
    {
        // The kept last bank has the same extension but no lock beside it; without this test it
        // would be offered as work left behind.
        return file.hasFileExtension (SessionFormat::fileExtension)
               && file != RunAutosave::lastBeforeQuitting (folder);
    }
}

juce::File stateFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
    const auto base = juce::File::isAbsolutePath (fromEnvironment)
                          ? juce::File (fromEnvironment)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state");

    return base.getChildFile ("vesk-tolva-bank-maker");
}

//==============================================================================
RunAutosave::RunAutosave (const juce::File& folder)
{
    // takeLock() can create a file but not the folder around it, so the folder comes first.
    folder.createDirectory();
    removeLocksLeftWithoutWork (folder);

    // The process id alone may come again after a reboot, with the old run's files still there.
    const auto run = juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64());
    file = folder.getChildFile (run + SessionFormat::fileExtension);
    lockFile = lockFileOf (file);
    lockDescriptor = takeLock (lockFile);
}

RunAutosave::~RunAutosave()
{
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);
}

juce::Result RunAutosave::write (const Session& session, const juce::File& openSessionFile)
{
    // The text is parsed again so that one more key can be added to it. Passing the autosave's own
    // file makes the relative source paths start from its folder.
    auto json = juce::JSON::parse (sessionText (session, file));

    if (auto* object = json.getDynamicObject(); object != nullptr && openSessionFile != juce::File())
        object->setProperty (openSessionKey, openSessionFile.getFullPathName());

    if (! replaceWithSyncedText (file, jsonText (json) + "\n"))
        return juce::Result::fail ("could not write " + file.getFullPathName());

    wroteAny = true;
    return juce::Result::ok();
}

void RunAutosave::keepAsLastBeforeQuitting()
{
    // A run that wrote nothing leaves the last bank of an earlier quit in place.
    if (wroteAny)
        file.moveFileTo (lastBeforeQuitting (file.getParentDirectory()));

    file.deleteFile();
    lockFile.deleteFile();
}

std::optional<juce::File> RunAutosave::findLeftBehind (const juce::File& folder)
{
    std::optional<juce::File> newest;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + SessionFormat::fileExtension, juce::File::findFiles))
    {
        const auto& candidate = entry.getFile();

        if (! isRunAutosave (candidate, folder) || belongsToRunStillGoing (candidate))
            continue;

        // Only a strictly later time replaces the choice, so of two equally new files the first
        // one listed stays.
        if (! newest || candidate.getLastModificationTime() > newest->getLastModificationTime())
            newest = candidate;
    }

    return newest;
}

int RunAutosave::runsGoing (const juce::File& folder)
{
    // A lock is taken per open file, so this process's own lock counts as held too.
    int going = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + lockExtension, juce::File::findFiles))
    {
        const auto descriptor = takeLock (entry.getFile());

        if (descriptor < 0)
            ++going;
        else
            ::close (descriptor);
    }

    return going;
}

void RunAutosave::discard (const juce::File& autosave)
{
    autosave.deleteFile();
    lockFileOf (autosave).deleteFile();
}

juce::File RunAutosave::lastBeforeQuitting (const juce::File& folder)
{
    return folder.getChildFile ("last-before-quitting" + SessionFormat::fileExtension);
}

juce::File RunAutosave::openSessionFileOf (const juce::File& autosave)
{
    if (autosave.getSize() > SessionFormat::maxFileBytes)
        return {};

    const auto path = juce::JSON::parse (autosave.loadFileAsString()).getProperty (openSessionKey, {}).toString();
    // Without the key, or when the text is not a JSON object, the path is empty; that is not an
    // absolute path, so no file is returned.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

} // namespace Vesk
