#pragma once

#include "bank/card/BankReading.h"
#include "bank/session/Session.h"

namespace Vesk
{

/** The texts of the editor's status line that tell what went wrong with
    loading, placing and opening. It is 160 pixels wide, so they stay short;
    the full text is its tooltip. */
namespace StatusText
{
    /** "Load fail. kick.wav: damaged". */
    juce::String loadFailure (const LoadFailure& failure);

    /** What files placed on the slots did not give: the refused ones, the
        bank folders and sessions not opened since another was ("Load fail.
        Bank 4: one bank at a time") and the files for which no slot was
        free. Empty when every file went in. */
    juce::String placement (const juce::Array<LoadFailure>& failures, const juce::Array<juce::File>& notOpened,
                            const juce::Array<juce::File>& notPlaced);

    /** What an opened bank did not give: its refused files and the ones
        skipped, named with their channel folder ("2/kick.wav"). Empty when
        every channel folder gave its sample. */
    juce::String openedBank (const juce::File& bankFolder, const BankReadResult& read);

    /** "Open fail. No bank in Music". */
    juce::String noBank (const juce::File& folder);

    /** "Open fail. drums.tolva: damaged JSON (line 3: ...)". */
    juce::String sessionRefused (const juce::File& sessionFile, const juce::String& reason);

    /** "Missing: kick.wav", shown in the slot of a session's source that was not found. */
    juce::String missingSource (const SessionSlot& slot);

    /** "File gone: kick.wav", when "Show file in folder" has nothing to show. */
    juce::String fileGone (const juce::File& file);
}

} // namespace Vesk
