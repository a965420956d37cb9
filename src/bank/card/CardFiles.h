#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vesk
{

/** The files of a card as the system names them: paths are the bytes the
    file system holds, not text, so that a name that is not UTF-8 (written by
    another system) is read, copied and moved like any other. Symbolic links
    are never followed: a link is an entry of its own kind. Any thread. */
namespace CardFiles
{
    enum class Kind { missing, file, folder, link, other };

    /** What is at the path itself, a link not followed. */
    Kind kindOf (const std::string& path);

    struct Entry
    {
        std::string name;
        Kind kind = Kind::missing;
        juce::int64 bytes = 0;
    };

    /** A folder's entries, hidden ones included, in no particular order;
        none when it cannot be read. */
    std::vector<Entry> entriesOf (const std::string& folder);

    /** The entries of a folder and of every folder below it, read once, by
        each folder's path relative to the top ("" for the top itself, "1",
        "1/old"...); links are entries, not followed. */
    using Tree = std::map<std::string, std::vector<Entry>>;
    Tree treeOf (const std::string& folder);

    /** A path relative to a tree's top: the folder's and the entry's name. */
    std::string pathInTree (const std::string& folder, const std::string& name);

    /** A path's bytes as text: UTF-8 as it is, every byte that is not part of
        valid UTF-8 as \xNN, so that such a name is shown and told apart. */
    juce::String shownName (const std::string& bytes);

    /** A stream of the file's bytes; null when it cannot be opened. */
    std::unique_ptr<juce::InputStream> openForReading (const std::string& path);

    /** A stream for reading a file's header: the system is told that reads
        will not be sequential, so that it reads no further ahead than asked
        (through FUSE, as exfat-fuse serves a card, it would otherwise read
        128 KiB for a header of a few bytes), and small reads are buffered. */
    std::unique_ptr<juce::InputStream> openHeaderForReading (const std::string& path);

    /** The path of a file inside a folder. */
    std::string childOf (const std::string& folder, const std::string& name);

    /** The paths, relative to the folder, of the symbolic links in it and in
        every folder below it; "." when the folder itself is one. */
    std::vector<std::string> linksIn (const std::string& folder);

    /** The room a folder's tree takes on a file system of this allocation
        unit: each file and folder rounded up to whole units. */
    juce::int64 bytesTaken (const std::string& folder, juce::int64 allocationUnit);

    /** Told the path of each file, relative to the copy's top, just before it
        is copied; returning false fails the copy there. */
    using CopyStep = std::function<bool (const std::string& relativePath)>;

    /** Copies a folder's tree (files and folders only) to a new folder, every
        file and folder handed to the device. Returns false when any of it
        failed, the part copied left for the caller to remove. */
    bool copyTree (const std::string& from, const std::string& to, const CopyStep& step = {});

    /** Each file's SHA-256 in a folder's tree, by path relative to it; none
        when any file or folder could not be read. */
    std::optional<std::map<std::string, juce::String>> checksumsOf (const std::string& folder);

    /** Removes a file, or a folder with all it holds, links removed and not
        followed; true when nothing is left there. */
    bool removeTree (const std::string& path);
}

} // namespace Vesk
