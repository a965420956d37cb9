/*
 * Gives tests a real mounted file system of limited size, either tmpfs or an exFAT image behind a
 * loop device, that can be filled, made read-only, remounted or pulled. The constructor builds it
 * step by step and stops at the first error, which it keeps in failure. For exFAT a FUSE server
 * runs as a child process, and mount, unmount and pull all work through it. The destructor takes
 * things down in reverse order. Commands such as mount and losetup need the rights to do their
 * work.
 */
#include "MountedCard.h"
#include "TestFixtures.h"

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace TestFixtures
{

namespace
{
    // Used for a command's end, for the mount to appear and for the server to finish.
    constexpr int commandTimeoutMs = 20000;

    /** Runs a command to its end; returns its output on stdout, or sets error to why it failed. */
    juce::String runCommand (const juce::StringArray& command, juce::String& error)
    {
        juce::ChildProcess process;

        if (! process.start (command))
        {
            error = "cannot start " + command[0] + " (is it installed? scripts/install-deps.sh --with-tests)";
            return {};
        }

        // Read before waiting: a child that fills the pipe would block and never end. The timeout
        // starts once the output has closed.
        const auto output = process.readAllProcessOutput();

        if (! process.waitForProcessToFinish (commandTimeoutMs))
        {
            process.kill();
            error = command.joinIntoString (" ") + " did not finish";
        }
        else if (process.getExitCode() != 0)
        {
            error = command.joinIntoString (" ") + " failed (" + juce::String (process.getExitCode()) + "): " + output.trim();
        }

        return output;
    }

    // For commands whose output does not matter: returns the error instead, empty on success.
    juce::String runCommand (const juce::StringArray& command)
    {
        juce::String error;
        runCommand (command, error);
        return error;
    }

    /** Whether another file system is mounted on the folder. */
    bool isMountPoint (const juce::File& folder)
    {
        // A mounted folder has a different device number from its parent. A stat that fails gives
        // false, which is also the answer for a mount whose server has died.
        struct stat inside {}, outside {};
        return stat (folder.getFullPathName().toRawUTF8(), &inside) == 0
               && stat (folder.getParentDirectory().getFullPathName().toRawUTF8(), &outside) == 0
               && inside.st_dev != outside.st_dev;
    }

    juce::int64 bytesFreeOn (const juce::File& folder)
    {
        return folder.getBytesFreeOnVolume();
    }
}

MountedCard::MountedCard (FileSystem fs, int megabytes)
    : fileSystem (fs),
      scratch (TestFixtures::createUniqueTempFolder ("tolva-card")),
      image (scratch.getChildFile ("card.img")),
      mountPoint (scratch.getChildFile ("card"))
{
    if (! mountPoint.createDirectory().wasOk())
    {
        failure = "cannot make " + mountPoint.getFullPathName();
        return;
    }

    if (fileSystem == FileSystem::tmpfs)
    {
        failure = runCommand ({ "mount", "-t", "tmpfs", "-o", "size=" + juce::String (megabytes) + "m", "tolva-card", mountPoint.getFullPathName() });
        return;
    }

    {
        // Writing just the last byte sets the file's size: 64 megabytes put one byte at 67108863.
        // The braces close the stream before mkfs.exfat opens the image.
        juce::FileOutputStream out (image);

        if (! out.openedOk() || ! out.setPosition ((juce::int64) megabytes * 1024 * 1024 - 1) || ! out.writeByte (0))
            failure = "cannot make the image " + image.getFullPathName();
    }

    if (failure.isEmpty())
        failure = runCommand ({ "mkfs.exfat", image.getFullPathName() });

    // losetup prints the device it picked, with a line end that trim removes. The name is kept for
    // mounting and for detaching in the destructor.
    if (failure.isEmpty())
        loopDevice = runCommand ({ "losetup", "--find", "--show", image.getFullPathName() }, failure).trim();

    if (failure.isEmpty())
        failure = mount();
}

MountedCard::~MountedCard()
{
    // The order matters: the loop device is in use until the unmount, and the image backs the
    // device until it is detached. Deleting scratch before the unmount would delete through the
    // mount.
    unmount();

    if (loopDevice.isNotEmpty())
        runCommand ({ "losetup", "-d", loopDevice });

    scratch.deleteRecursively();
}

juce::String MountedCard::mount()
{
    // The constructor has already mounted the tmpfs, and mountAgain leaves it in place.
    if (fileSystem == FileSystem::tmpfs)
        return {};

    // In the foreground (-d), so that this process knows the server's end.
    server = std::make_unique<juce::ChildProcess>();

    if (! server->start (juce::StringArray { "mount.exfat-fuse", "-d", loopDevice, mountPoint.getFullPathName() }, 0))
        return "cannot start mount.exfat-fuse (is exfat-fuse installed? scripts/install-deps.sh --with-tests)";

    // The server stays in the foreground, so its exit cannot signal success. The mount point is
    // polled every 10 ms instead, about 2000 times at most.
    for (auto waited = 0; waited < commandTimeoutMs; waited += 10)
    {
        if (isMountPoint (mountPoint))
            return {};

        if (! server->isRunning())
            return "mount.exfat-fuse " + loopDevice + " ended with " + juce::String (server->getExitCode()) + " before mounting";

        juce::Thread::sleep (10);
    }

    return "mount.exfat-fuse did not mount " + loopDevice;
}

juce::String MountedCard::unmount()
{
    juce::String error;

    // A pulled card's mount is still there, though nothing on it answers.
    if (isMountPoint (mountPoint) || ! mountPoint.isDirectory())
        error = runCommand ({ "umount", mountPoint.getFullPathName() });

    // The server writes what it still holds before it ends; the next mount must not meet it.
    if (server != nullptr && ! server->waitForProcessToFinish (commandTimeoutMs))
    {
        server->kill();
        // Added to any error from umount, so both are reported.
        error << " mount.exfat-fuse did not end";
    }

    // With no server left, a later pull does nothing.
    server.reset();
    return error;
}

juce::String MountedCard::fillLeaving (juce::int64 bytesLeft) const
{
    // A fresh name each time, so a second call adds a filler and keeps the first.
    const auto filler = mountPoint.getNonexistentChildFile ("filler", ".bin", false);
    const auto descriptor = open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return "cannot make " + filler.getFullPathName();

    static const char zeros[65536] = {};
    // With 10 MB free and 1 MB to leave, 9 MB are written. If less is free already the number is
    // negative and the loop does not run.
    auto toWrite = bytesLeft == 0 ? std::numeric_limits<juce::int64>::max() : bytesFreeOn (mountPoint) - bytesLeft;

    // Written until the card takes no more, when it is to be filled up: a
    // file system may refuse a large write whole while a smaller one still fits.
    for (auto chunk = (juce::int64) sizeof (zeros); toWrite > 0 && chunk > 0;)
    {
        const auto written = write (descriptor, zeros, (size_t) juce::jmin (chunk, toWrite));

        // Each refused write halves the chunk, from 65536 down to 1 and then 0, which ends the
        // loop.
        if (written > 0)
            toWrite -= written;
        else
            chunk /= 2;
    }

    const auto synced = fsync (descriptor) == 0;
    close (descriptor);
    // When the card is meant to be full, a failed fsync is accepted as part of that.
    return synced || bytesLeft == 0 ? juce::String() : "cannot fill " + filler.getFullPathName();
}

juce::String MountedCard::remount (bool readOnly) const
{
    return runCommand ({ "mount", "-o", readOnly ? "remount,ro" : "remount,rw", mountPoint.getFullPathName() });
}

juce::String MountedCard::mountAgain()
{
    // A tmpfs lives in memory and would lose its files on unmounting, so it stays mounted.
    const auto error = fileSystem == FileSystem::tmpfs ? juce::String() : unmount();
    return error.isNotEmpty() ? error : mount();
}

void MountedCard::pull()
{
    // The mount is left behind without a server, and the process object stays for unmount to clear
    // away. A tmpfs has no server, so nothing happens.
    if (server != nullptr)
        server->kill();
}

} // namespace TestFixtures
