#pragma once

#include <juce_core/juce_core.h>

namespace Vesk::Cli
{

/** A path from the command line as a file; a relative one starts at the current folder. */
juce::File absoluteFile (const juce::String& path);

/** A path inside a folder, written from the folder's path as the user gave it. */
juce::String pathInFolder (const juce::String& folderPath, const juce::String& relativePath);

/** The files of a folder that a bank takes: not hidden, with the extension of
    an input format, in name order. */
juce::Array<juce::File> audioFilesIn (const juce::File& folder);

/** The folders in a folder, not hidden, in name order. */
juce::Array<juce::File> subfoldersIn (const juce::File& folder);

} // namespace Vesk::Cli
