#pragma once

#include <juce_core/juce_core.h>

namespace Vesk
{

/** Hands what the system still holds of a file's data, or of a folder's list
    of entries, to the device (POSIX fsync), so that a card pulled right
    afterwards holds it. Returns false when the device reported an error, or
    when the file or folder cannot be opened. Any thread; it blocks until the
    device has the data. */
bool syncToDevice (const juce::File& fileOrFolder);

} // namespace Vesk
