#include "DeviceSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Vesk
{

bool syncToDevice (const juce::File& fileOrFolder)
{
    const auto descriptor = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    // EINVAL: the file system keeps nothing back for this kind of file, so
    // there is nothing left to hand over.
    const auto synced = ::fsync (descriptor) == 0 || errno == EINVAL;
    ::close (descriptor);
    return synced;
}

} // namespace Vesk
