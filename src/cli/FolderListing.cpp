/*
 * Turns the paths a user typed into files and lists what a folder holds, one level deep and
 * without hidden entries. Both listings go through visibleChildren and then sortInNameOrder.
 */
#include "FolderListing.h"

#include "bank/browse/FolderContents.h"
#include "bank/format/InputFormats.h"

namespace Vesk::Cli
{

namespace
{
    juce::Array<juce::File> visibleChildren (const juce::File& folder, int whatToLookFor)
    {
        return folder.findChildFiles (whatToLookFor | juce::File::ignoreHiddenFiles, false);
    }
}

juce::File absoluteFile (const juce::String& path)
{
    // getChildFile returns an absolute path as it is, so the current folder matters to relative
    // ones alone.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String pathInFolder (const juce::String& folderPath, const juce::String& relativePath)
{
    // Slashes at the end go first: "kit//" and "a.wav" give "kit/a.wav".
    return folderPath.trimCharactersAtEnd ("/") + "/" + relativePath;
}

juce::Array<juce::File> audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;

    for (const auto& file : visibleChildren (folder, juce::File::findFiles))
        if (hasInputFileExtension (file))
            files.add (file);

    sortInNameOrder (files);
    return files;
}

juce::Array<juce::File> subfoldersIn (const juce::File& folder)
{
    auto folders = visibleChildren (folder, juce::File::findDirectories);
    sortInNameOrder (folders);
    return folders;
}

} // namespace Vesk::Cli
