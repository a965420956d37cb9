/*
 * Pushes written files and folder entries through to the storage device, and asks a volume for its
 * size and mount state. Both text writers end in syncToDevice: one writes the file in its place,
 * the other writes beside it and renames. Failures come back as false or as an empty optional.
 */
#include "bank/card/DeviceSync.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Vesk
{

bool syncToDevice (const juce::File& fileOrFolder)
{
    return syncPathToDevice (fileOrFolder.getFullPathName().toStdString());
}

bool syncPathToDevice (const std::string& path)
{
    // A folder cannot be opened for writing, and fsync accepts a read-only descriptor, so this
    // mode serves both kinds.
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    // EINVAL: the file system keeps nothing back for this kind of file, so
    // there is nothing left to hand over.
    const auto synced = ::fsync (descriptor) == 0 || errno == EINVAL;
    ::close (descriptor);
    return synced;
}

bool writeTextToDevice (const juce::File& file, const juce::String& text)
{
    // FileOutputStream starts at the end of an existing file, so old text left here would stay in
    // front of the new.
    if (file.exists() && ! file.deleteFile())
        return false;

    {
        juce::FileOutputStream out (file);

        // As File::replaceWithText writes it, line breaks as CR LF.
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;

        // Buffered text may meet a full card only when flushed, so the status is read after this.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return syncToDevice (file);
}

bool replaceWithSyncedText (const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temporary (file);

    if (! temporary.getFile().replaceWithText (text, false, false, "\n")
        || ! syncToDevice (temporary.getFile())
        || ! temporary.overwriteTargetFileWithTemporary())
        return false;

    // The rename is the folder's to keep.
    syncToDevice (file.getParentDirectory());
    // The new file is in place by now, so the folder's sync does not change the result: false
    // would mean that the old file is still there.
    return true;
}

bool isOnReadOnlyVolume (const juce::File& folder)
{
    struct statvfs info {};
    // When statvfs fails, the folder counts as not read-only.
    return ::statvfs (folder.getFullPathName().toRawUTF8(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

std::optional<VolumeSpace> spaceOnVolume (const juce::File& folder)
{
    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0 || info.f_blocks == 0)
        return std::nullopt;

    // Block counts are in units of f_frsize, with f_bsize standing in where that is 0. f_bavail
    // leaves out blocks reserved for root.
    const auto unit = (juce::int64) (info.f_frsize > 0 ? info.f_frsize : info.f_bsize);
    return VolumeSpace { unit * (juce::int64) info.f_bavail, unit * (juce::int64) info.f_blocks, juce::jmax ((juce::int64) 1, unit) };
}

juce::String describeCardFull (juce::int64 bytesShort)
{
    constexpr juce::int64 bytesPerMegabyte = 1000000;
    // Adding one less than a megabyte before dividing rounds up: 11000001 bytes short become 12
    // MB.
    const auto megabytes = juce::jmax ((juce::int64) 1, (bytesShort + bytesPerMegabyte - 1) / bytesPerMegabyte);
    return "Card full: " + juce::String (megabytes) + " MB more needed";
}

} // namespace Vesk
