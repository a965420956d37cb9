#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** Orders files by name as a file manager does: numbers in names count as
    numbers ("Kit 2" before "Kit 10"), and names equal but for case keep one
    order. */
void sortInNameOrder (juce::Array<juce::File>& files);

/** What a folder holds that a browser of samples shows: its folders and its
    audio files (those with an input format's extension), neither hidden,
    each in name order. */
struct FolderContents
{
    enum class Status
    {
        ok,
        missing,        ///< no folder there (any more)
        unreadable      ///< a folder whose entries may not be read
    };

    Status status = Status::ok;
    juce::Array<juce::File> folders;
    juce::Array<juce::File> audioFiles;

    /** Why nothing is listed, in plain words; empty when the folder was read. */
    juce::String describeStatus() const;
};

/** Lists a folder. Any thread; the folder may change meanwhile, and what
    was there when each entry was read is listed. */
FolderContents listFolder (const juce::File& folder);

} // namespace Vesk
