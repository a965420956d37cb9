#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** Looks below a folder for the audio files (as listFolder lists them) whose
    name holds the text, case ignored, and tells found each one as it is
    found: the folder's own files first, then each subfolder's, depth first,
    in name order. A folder reached again through a link (its real path seen
    before) is not entered again, so links that loop end; folders that cannot
    be read are passed over.

    Stops once found or keepGoing returns false. On the calling thread. */
void findFilesByName (const juce::File& folder, const juce::String& text,
                      const std::function<bool (const juce::File&)>& found,
                      const std::function<bool()>& keepGoing);

} // namespace Vesk
