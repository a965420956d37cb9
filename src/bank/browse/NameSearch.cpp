#include "bank/browse/NameSearch.h"

#include "bank/browse/FolderContents.h"

#include <climits>
#include <cstdlib>
#include <set>

namespace Vesk
{

namespace
{
    /** The folder's path with every link resolved; empty when it cannot be. */
    std::string realPathOf (const juce::File& folder)
    {
        char resolved[PATH_MAX];
        return ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr ? std::string (resolved) : std::string();
    }
}

void findFilesByName (const juce::File& folder, const juce::String& text,
                      const std::function<bool (const juce::File&)>& found,
                      const std::function<bool()>& keepGoing)
{
    std::set<std::string> visited;
    std::vector<juce::File> toVisit { folder };

    while (! toVisit.empty() && keepGoing())
    {
        const auto next = toVisit.back();
        toVisit.pop_back();

        const auto realPath = realPathOf (next);

        if (realPath.empty() || ! visited.insert (realPath).second)
            continue;

        const auto contents = listFolder (next);

        for (const auto& file : contents.audioFiles)
            if (file.getFileName().containsIgnoreCase (text) && ! found (file))
                return;

        // Pushed last to first, so that the first subfolder is searched first.
        for (int i = contents.folders.size(); --i >= 0;)
            toVisit.push_back (contents.folders[i]);
    }
}

} // namespace Vesk
