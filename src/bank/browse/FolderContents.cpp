/*
 * Lists a folder's subfolders and audio files, each in name order, after checking that the folder
 * exists and can be opened.
 */
#include "bank/browse/FolderContents.h"

#include "bank/format/InputFormats.h"

#include <dirent.h>

namespace Vesk
{

namespace
{
    FolderContents::Status statusOf (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return FolderContents::Status::missing;

        // isDirectory passes a folder that its permissions keep closed, whose listing would come out empty.
        auto* handle = ::opendir (folder.getFullPathName().toRawUTF8());

        if (handle == nullptr)
            return FolderContents::Status::unreadable;

        ::closedir (handle);
        return FolderContents::Status::ok;
    }
}

void sortInNameOrder (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Natural order puts 2.wav before 10.wav. It ignores case, so Kick.wav and kick.wav tie;
        // the plain comparison then settles their order, which keeps it the same from one listing
        // to the next.
        const auto order = a.getFileName().compareNatural (b.getFileName());
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });
}

juce::String FolderContents::describeStatus() const
{
    switch (status)
    {
        case Status::ok:            return {};
        case Status::missing:       return "folder not found";
        case Status::unreadable:    return "folder cannot be read";
    }

    return {};
}

FolderContents listFolder (const juce::File& folder)
{
    FolderContents contents;
    contents.status = statusOf (folder);

    // Both lists stay empty here, so only the status tells a closed folder from an empty one.
    if (contents.status != FolderContents::Status::ok)
        return contents;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        // Tested first, so that a folder named like an audio file is still listed as a folder.
        if (entry.isDirectory())
            contents.folders.add (entry.getFile());
        else if (hasInputFileExtension (entry.getFile()))
            contents.audioFiles.add (entry.getFile());
    }

    // The directory iterator promises no order of its own.
    sortInNameOrder (contents.folders);
    sortInNameOrder (contents.audioFiles);
    return contents;
}

} // namespace Vesk
