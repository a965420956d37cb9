/*
 * Builds the status line's texts about files that could not be loaded, placed, opened or found.
 * Texts about several files go through join(), which takes the way to name a file as a function:
 * the plain file name for placement(), the path inside the bank folder for openedBank().
 */
#include "gui/model/StatusText.h"

namespace Vesk::StatusText
{

namespace
{
    using NameOf = std::function<juce::String (const juce::File&)>;

    juce::String loadFailure (const juce::String& name, const juce::String& reason)
    {
        return "Load fail. " + name + ": " + reason;
    }

    juce::String loadFailure (const LoadFailure& failure, const NameOf& nameOf)
    {
        return loadFailure (nameOf (failure.file), failure.describeReason());
    }

    juce::String names (const juce::Array<juce::File>& files, const NameOf& nameOf)
    {
        juce::StringArray list;

        for (const auto& file : files)
            list.add (nameOf (file));

        return list.joinIntoString (", ");
    }

    // Lists failures first, then the files not opened, then the caption with its files. One
    // damaged kick.wav and two files without a slot give "Load fail. kick.wav: damaged. No free
    // slot for a.wav, b.wav". Empty lists add no part, so with nothing to tell the result is
    // empty.
    juce::String join (const juce::Array<LoadFailure>& failures, const juce::String& filesCaption,
                       const juce::Array<juce::File>& files, const NameOf& nameOf, const juce::Array<juce::File>& notOpened = {})
    {
        juce::StringArray parts;

        for (const auto& failure : failures)
            parts.add (loadFailure (failure, nameOf));

        for (const auto& file : notOpened)
            parts.add (loadFailure (nameOf (file), "one bank at a time"));

        if (! files.isEmpty())
            parts.add (filesCaption + names (files, nameOf));

        return parts.joinIntoString (". ");
    }

    juce::String fileName (const juce::File& file)     { return file.getFileName(); }
}

juce::String loadFailure (const LoadFailure& failure)
{
    return loadFailure (failure, fileName);
}

juce::String placement (const juce::Array<LoadFailure>& failures, const juce::Array<juce::File>& notOpened,
                       const juce::Array<juce::File>& notPlaced)
{
    return join (failures, "No free slot for ", notPlaced, fileName, notOpened);
}

juce::String openedBank (const juce::File& bankFolder, const BankReadResult& read)
{
    // The relative path keeps files of the same name in different channel folders apart.
    return join (read.failures, "Skipped ", read.skippedFiles,
                 [&] (const juce::File& file) { return file.getRelativePathFrom (bankFolder); });
}

juce::String noBank (const juce::File& folder)
{
    return "Open fail. No bank in " + folder.getFileName();
}

juce::String sessionRefused (const juce::File& sessionFile, const juce::String& reason)
{
    return "Open fail. " + sessionFile.getFileName() + ": " + reason;
}

juce::String missingSource (const SessionSlot& slot)
{
    // The slot must have a source, as it is dereferenced unchecked. The absolute path is preferred
    // when there is one; otherwise the stored path is taken unchecked, even if relative, since
    // just its last part is shown.
    const auto& source = *slot.source;
    return "Missing: " + juce::File::createFileWithoutCheckingPath (source.absolute.isNotEmpty() ? source.absolute : source.path).getFileName();
}

juce::String fileGone (const juce::File& file)
{
    return "File gone: " + file.getFileName();
}

} // namespace Vesk::StatusText
