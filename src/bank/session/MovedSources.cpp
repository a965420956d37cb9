/*
 * Finds the source file of each slot that has one recorded, and notes in the slot where it was.
 * locateSources() tries the two recorded paths first and turns to SourceSearcher only when both
 * fail. The searcher lists the surrounding folders once, at its first search, and serves later
 * slots from that list; it also keeps fingerprints, so that no file is read twice for them.
 */
#include "bank/session/MovedSources.h"

#include <deque>
#include <map>

namespace Vesk
{

namespace
{
    /** The files under the session's folder and its parent, within SourceSearch's bounds, nearest first. */
    juce::Array<juce::File> filesToSearch (const juce::File& sessionFolder)
    {
        juce::Array<juce::File> files;
        // Shared by both roots: a session folder that uses up maxEntries leaves nothing for its
        // parent.
        int entriesVisited = 0;
        juce::Array<juce::File> roots { sessionFolder };

        // The top folder of a file system is its own parent and would otherwise be searched twice.
        if (sessionFolder.getParentDirectory() != sessionFolder)
            roots.add (sessionFolder.getParentDirectory());

        for (const auto& root : roots)
        {
            // A queue, not a stack: folders are added at the back and taken from the front, so
            // shallower files come first. find() returns the first match, so this order decides
            // between copies.
            std::deque<std::pair<juce::File, int>> folders { { root, 0 } };

            while (! folders.empty() && entriesVisited < SourceSearch::maxEntries)
            {
                const auto [folder, depth] = folders.front();
                folders.pop_front();

                for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                {
                    // The entry past the limit ends this folder, and the count it leaves behind
                    // ends the loop around it too.
                    if (++entriesVisited > SourceSearch::maxEntries)
                        break;

                    const auto& file = entry.getFile();

                    // A folder at maxDepth still gives its files, but the folders in it are not
                    // entered. Under the parent, the session's folder is passed over because its
                    // files are already listed.
                    if (! entry.isDirectory())
                        files.add (file);
                    else if (depth < SourceSearch::maxDepth && ! entry.isHidden() && ! file.getFileName().startsWith (".")
                             && (root == sessionFolder || file != sessionFolder))
                        folders.push_back ({ file, depth + 1 });
                }
            }
        }

        return files;
    }

    class SourceSearcher
    {
    public:
        explicit SourceSearcher (const juce::File& folder) : sessionFolder (folder) {}

        juce::File find (const SessionSource& source)
        {
            if (! searched)
            {
                candidates = filesToSearch (sessionFolder);
                searched = true;
            }

            const auto name = source.fileName();

            // The whole list is tried by name first, so a file with the recorded name wins over a
            // nearer copy under another name.
            for (const auto& file : candidates)
                if (file.getFileName() == name && hasContentOf (file, source))
                    return file;

            // With no fingerprint recorded, a size alone, or nothing at all, would match unrelated
            // files, so other names are not tried.
            if (source.fingerprint.isNotEmpty())
                for (const auto& file : candidates)
                    if (hasContentOf (file, source))
                        return file;

            return {};
        }

    private:
        const juce::File sessionFolder;
        bool searched = false;
        juce::Array<juce::File> candidates;
        // A file that cannot be read is kept as nullopt, which equals no recorded fingerprint.
        std::map<juce::File, std::optional<juce::String>> fingerprints;

        /** As far as the session recorded it: a size alone, or nothing, matches any content. */
        bool hasContentOf (const juce::File& file, const SessionSource& source)
        {
            // The size is compared first because it spares reading the contents of files that
            // cannot match.
            if (source.size && file.getSize() != *source.size)
                return false;

            if (source.fingerprint.isEmpty())
                return true;

            auto found = fingerprints.find (file);

            if (found == fingerprints.end())
                found = fingerprints.emplace (file, fingerprintOf (file)).first;

            return found->second == source.fingerprint;
        }
    };

    juce::File fileAtAbsolutePath (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

//==============================================================================
SourceLocateResult locateSources (Session& session, const juce::File& sessionFile)
{
    const auto sessionFolder = sessionFile.getParentDirectory();
    SourceSearcher searcher (sessionFolder);
    SourceLocateResult result;

    for (int c = 1; c <= ModuleFormat::numChannels; ++c)
    {
        auto& slot = session.channel (c);

        if (! slot.source)
            continue;

        const auto atPath = slot.source->path.isNotEmpty() ? sessionFolder.getChildFile (slot.source->path) : juce::File();
        const auto atAbsolute = fileAtAbsolutePath (slot.source->absolute);

        // A path that was not recorded gives an empty juce::File, which does not exist, so the
        // next place is tried.
        if (atPath.existsAsFile())
        {
            slot.file = atPath;
            slot.location = SourceLocation::atPath;
        }
        else if (atAbsolute.existsAsFile())
        {
            slot.file = atAbsolute;
            slot.location = SourceLocation::atAbsolute;
        }
        else if (const auto found = searcher.find (*slot.source); found != juce::File())
        {
            slot.file = found;
            slot.location = SourceLocation::elsewhere;
            result.changed = true;
        }
        else
        {
            // The slot's source record stays as it was; only the file is cleared.
            slot.file = juce::File();
            slot.location = SourceLocation::missing;
            result.missingChannels.add (c);
        }
    }

    return result;
}

} // namespace Vesk
