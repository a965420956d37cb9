/*
 * Walks folder trees on a card through POSIX calls on byte-string paths, to list, measure, copy,
 * checksum and remove them. Each walk gets a folder's contents from entriesOf, branches on the
 * entry's Kind and goes down into folders alone, so a link inside a tree is never entered. childOf
 * builds the path handed to the system, while a second path relative to the top is carried along
 * where results or callbacks need one. Nothing is kept between calls, and failure comes back as a
 * value: an empty list, null, false or nullopt.
 */
#include "bank/card/CardFiles.h"

#include "bank/card/DeviceSync.h"

#include <juce_cryptography/juce_cryptography.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vesk::CardFiles
{

namespace
{
    constexpr size_t copyBlockBytes = 1 << 20;

    /** A file read through its descriptor, opened by the path's bytes. */
    class DescriptorStream : public juce::InputStream
    {
    public:
        // Takes over the descriptor, which the destructor closes, so the caller must not close it
        // as well. The length is taken once, here; if fstat fails it stays 0 and the stream counts
        // as exhausted from the start.
        explicit DescriptorStream (int openDescriptor) : descriptor (openDescriptor)
        {
            struct stat info {};
            length = ::fstat (descriptor, &info) == 0 ? (juce::int64) info.st_size : 0;
        }

        ~DescriptorStream() override    { ::close (descriptor); }

        juce::int64 getTotalLength() override   { return length; }
        bool isExhausted() override             { return position >= length; }
        juce::int64 getPosition() override      { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((juce::int64) 0, length, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            // pread takes the offset from position and leaves the descriptor's own offset alone,
            // so setPosition needs no system call. A negative maxBytes asks for 0 bytes, and an
            // error returns 0 just as the end of the file does.
            const auto got = ::pread (descriptor, destination, (size_t) juce::jmax (0, maxBytes), (off_t) position);

            if (got <= 0)
                return 0;

            position += got;
            return (int) got;
        }

    private:
        const int descriptor;
        juce::int64 length = 0, position = 0;
    };

    Kind kindOf (const struct stat& info)
    {
        if (S_ISLNK (info.st_mode))     return Kind::link;
        if (S_ISDIR (info.st_mode))     return Kind::folder;
        if (S_ISREG (info.st_mode))     return Kind::file;
        return Kind::other;
    }

    juce::int64 roundedUp (juce::int64 bytes, juce::int64 unit)
    {
        // Integer division drops the remainder, so adding unit - 1 first rounds up: with a unit of
        // 4096, 1 byte gives 4096, 4096 stays 4096 and 4097 gives 8192. The unit must not be 0.
        return (bytes + unit - 1) / unit * unit;
    }

    bool writeAll (int descriptor, const char* bytes, size_t size)
    {
        // write may take fewer bytes than it was given, so the loop moves on by what was taken
        // until nothing is left.
        while (size > 0)
        {
            const auto written = ::write (descriptor, bytes, size);

            if (written <= 0)
                return false;

            bytes += written;
            size -= (size_t) written;
        }

        return true;
    }

    bool copyFile (const std::string& from, const std::string& to)
    {
        const auto source = ::open (from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

        if (source < 0)
            return false;

        // O_EXCL makes the open fail if something already has that name, so a copy never
        // overwrites a file or writes through a link.
        const auto target = ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        auto copied = target >= 0;
        std::vector<char> block (copyBlockBytes);

        while (copied)
        {
            const auto got = ::read (source, block.data(), block.size());

            if (got == 0)
                break;

            // A read error (got below 0) or a failed write ends the loop with copied false; only
            // the end of the file leaves it true.
            copied = got > 0 && writeAll (target, block.data(), (size_t) got);
        }

        // The device's last word on the data is the fsync's, and a full card may only say so there.
        copied = copied && ::fsync (target) == 0;

        // The close stands left of && so that it runs even after a failed copy, and its own
        // failure also fails the copy.
        if (target >= 0)
            copied = ::close (target) == 0 && copied;

        ::close (source);
        return copied;
    }

    bool copyTreeFrom (const std::string& from, const std::string& to, const std::string& relative, const CopyStep& step)
    {
        // mkdir fails on a name that exists, so the target must be new and its parent must already
        // be there.
        if (::mkdir (to.c_str(), 0755) != 0)
            return false;

        for (const auto& entry : entriesOf (from))
        {
            const auto path = relative.empty() ? entry.name : relative + "/" + entry.name;
            const auto source = childOf (from, entry.name), target = childOf (to, entry.name);

            // A folder is copied by recursion, without asking step. Anything else must be a
            // regular file, then step may refuse it, and only then is it copied; a link or other
            // kind fails the whole copy.
            if (entry.kind == Kind::folder ? ! copyTreeFrom (source, target, path, step)
                                           : entry.kind != Kind::file || (step != nullptr && ! step (path)) || ! copyFile (source, target))
                return false;
        }

        // Synced after its contents, so that the entries made in the folder above are there to be
        // handed to the device.
        return syncPathToDevice (to);
    }

    void collectChecksums (const std::string& folder, const std::string& relative,
                           std::map<std::string, juce::String>& checksums, bool& whole)
    {
        // entriesOf gives an empty list for an unreadable folder, just as for an empty one, so
        // access has to tell them apart. From here down whole only ever turns false, and the walk
        // goes on regardless.
        if (::access (folder.c_str(), R_OK | X_OK) != 0)
            whole = false;

        for (const auto& entry : entriesOf (folder))
        {
            const auto path = relative.empty() ? entry.name : relative + "/" + entry.name;
            const auto child = childOf (folder, entry.name);

            if (entry.kind == Kind::folder)
            {
                collectChecksums (child, path, checksums, whole);
            }
            else if (const auto stream = openForReading (child))
            {
                checksums[path] = juce::SHA256 (*stream).toHexString();
            }
            else
            {
                whole = false;
            }
        }
    }
}

Kind kindOf (const std::string& path)
{
    // lstat describes the link itself, where stat would describe its target. A failed lstat reads
    // as missing.
    struct stat info {};
    return ::lstat (path.c_str(), &info) == 0 ? kindOf (info) : Kind::missing;
}

std::vector<Entry> entriesOf (const std::string& folder)
{
    std::vector<Entry> entries;

    const auto descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);

    if (descriptor < 0)
        return entries;

    // On success the directory stream owns the descriptor and closedir closes it; only on failure
    // must it be closed by hand.
    auto* directory = ::fdopendir (descriptor);

    if (directory == nullptr)
    {
        ::close (descriptor);
        return entries;
    }

    while (const auto* found = ::readdir (directory))
    {
        const std::string name (found->d_name);

        if (name == "." || name == "..")
            continue;

        // The kind comes with the entry; only a file's size, or a kind the
        // file system does not tell, costs a call on the file (a round trip
        // to the server of a FUSE card).
        if (found->d_type == DT_DIR)
        {
            entries.push_back ({ name, Kind::folder, 0 });
            continue;
        }

        if (found->d_type == DT_LNK)
        {
            entries.push_back ({ name, Kind::link, 0 });
            continue;
        }

        struct stat info {};

        // The name is looked up relative to the open folder. An entry that can't be examined, such
        // as one removed meanwhile, is left out.
        if (::fstatat (descriptor, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back ({ name, kindOf (info), S_ISREG (info.st_mode) ? (juce::int64) info.st_size : 0 });
    }

    ::closedir (directory);
    return entries;
}

std::string pathInTree (const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

Tree treeOf (const std::string& folder)
{
    Tree tree;
    // Relative paths of folders still to be read, used as a stack: "" is read first, then "1" if
    // found there, then "1/old" and so on.
    std::vector<std::string> folders { "" };

    while (! folders.empty())
    {
        const auto relative = folders.back();
        folders.pop_back();
        // The reference stays good while folders grows, since the entries live in the map and not
        // in that vector.
        auto& entries = tree[relative] = entriesOf (relative.empty() ? folder : childOf (folder, relative));

        for (const auto& entry : entries)
            if (entry.kind == Kind::folder)
                folders.push_back (pathInTree (relative, entry.name));
    }

    return tree;
}

juce::String shownName (const std::string& bytes)
{
    juce::String shown;
    size_t i = 0;

    while (i < bytes.size())
    {
        const auto lead = (unsigned char) bytes[i];
        // The lead byte tells how long the character should be; 0 means it can't start one. For a
        // lone 0xe9 before "t" the length is 3 but only 2 bytes remain, so it is shown as \xe9.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

        if (length > 0 && i + length <= bytes.size() && juce::CharPointer_UTF8::isValidString (bytes.data() + i, (int) length))
        {
            shown << juce::String::fromUTF8 (bytes.data() + i, (int) length);
            i += length;
        }
        else
        {
            shown << "\\x" << juce::String::toHexString ((int) lead).paddedLeft ('0', 2);
            // Moves on by one byte only, so that valid characters right after a bad byte are still
            // shown as text.
            ++i;
        }
    }

    return shown;
}

std::unique_ptr<juce::InputStream> openForReading (const std::string& path)
{
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return descriptor >= 0 ? std::make_unique<DescriptorStream> (descriptor) : nullptr;
}

std::unique_ptr<juce::InputStream> openHeaderForReading (const std::string& path)
{
    constexpr int headerBufferBytes = 4096;
    const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

    if (descriptor < 0)
        return nullptr;

    ::posix_fadvise (descriptor, 0, 0, POSIX_FADV_RANDOM);
    // The buffered stream owns the DescriptorStream (the true), which owns the descriptor, so
    // deleting the result closes the file.
    return std::make_unique<juce::BufferedInputStream> (new DescriptorStream (descriptor), headerBufferBytes, true);
}

std::string childOf (const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::vector<std::string> linksIn (const std::string& folder)
{
    if (kindOf (folder) == Kind::link)
        return { "." };

    std::vector<std::string> links;

    for (const auto& entry : entriesOf (folder))
    {
        if (entry.kind == Kind::link)
            links.push_back (entry.name);
        else if (entry.kind == Kind::folder)
            for (const auto& below : linksIn (childOf (folder, entry.name)))
                links.push_back (entry.name + "/" + below);
    }

    return links;
}

juce::int64 bytesTaken (const std::string& folder, juce::int64 allocationUnit)
{
    // Starts with one unit for the folder itself. An empty file counts as 1 byte and so takes a
    // unit too: with 4096, a folder holding a 5000-byte file and an empty one takes 4096 + 8192 +
    // 4096 = 16384.
    auto bytes = allocationUnit;

    for (const auto& entry : entriesOf (folder))
        bytes += entry.kind == Kind::folder ? bytesTaken (childOf (folder, entry.name), allocationUnit)
                                            : roundedUp (juce::jmax ((juce::int64) 1, entry.bytes), allocationUnit);

    return bytes;
}

bool copyTree (const std::string& from, const std::string& to, const CopyStep& step)
{
    return copyTreeFrom (from, to, {}, step);
}

std::optional<std::map<std::string, juce::String>> checksumsOf (const std::string& folder)
{
    std::map<std::string, juce::String> checksums;
    // A link or a file at the top gives nullopt, while a readable empty folder gives an empty map.
    auto whole = kindOf (folder) == Kind::folder;
    collectChecksums (folder, {}, checksums, whole);
    return whole ? std::optional (checksums) : std::nullopt;
}

bool removeTree (const std::string& path)
{
    if (kindOf (path) == Kind::folder)
    {
        for (const auto& entry : entriesOf (path))
            removeTree (childOf (path, entry.name));

        return ::rmdir (path.c_str()) == 0;
    }

    // A path that was already gone counts as removed.
    return ::unlink (path.c_str()) == 0 || kindOf (path) == Kind::missing;
}

} // namespace Vesk::CardFiles
