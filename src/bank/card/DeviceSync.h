#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace Vesk
{

/** Hands what the system still holds of a file's data, or of a folder's list
    of entries, to the device (POSIX fsync), so that a card pulled right
    afterwards holds it. Returns false when the device reported an error, or
    when the file or folder cannot be opened. Any thread; it blocks until the
    device has the data. */
bool syncToDevice (const juce::File& fileOrFolder);

/** The same for a path given as the bytes the file system holds (see CardFiles). */
bool syncPathToDevice (const std::string& path);

/** Writes a new file holding exactly the text (UTF-8, line breaks as CR LF) and
    hands it to the device. Returns false when any of it could not be written,
    a full card included: no file is taken for written when it was cut short. */
bool writeTextToDevice (const juce::File& file, const juce::String& text);

/** Replaces a file with one holding exactly the text (UTF-8, line breaks as
    LF), whole or not at all: the text is written to a temporary file beside
    it and handed to the device before it takes the file's place, so that a
    crash or a power cut leaves either the old file or the whole new one.
    Returns false, the old file left as it was, when any of it failed. */
bool replaceWithSyncedText (const juce::File& file, const juce::String& text);

/** Whether the folder lies on a file system mounted read-only, where even
    root writes nothing. */
bool isOnReadOnlyVolume (const juce::File& folder);

/** What the file system holding a folder says about its room. */
struct VolumeSpace
{
    juce::int64 bytesFree = 0;      ///< what may still be written there
    juce::int64 bytesTotal = 0;     ///< the size of the file system
    juce::int64 allocationUnit = 1; ///< the smallest piece a file or folder takes (a cluster on FAT and exFAT)
};

/** The room left on the file system that holds the folder; none when it
    reports no size at all (some FUSE file systems report 0 blocks), so that
    its free space says nothing. */
std::optional<VolumeSpace> spaceOnVolume (const juce::File& folder);

/** "Card full: 12 MB more needed", for a card that lacks this many bytes (MB
    of 1000000 bytes, rounded up, at least 1). */
juce::String describeCardFull (juce::int64 bytesShort);

} // namespace Vesk
