#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace TestFixtures
{
    /** A card's file system, mounted for a test as root and taken away at the
        end of its scope, whether the test passed or not:
        - exFAT: an image made by mkfs.exfat, attached to a loop device and
          served by exfat-fuse, as a card reader's card is;
        - tmpfs: a small one whose size is known to the byte, to fill.
        A card that cannot be mounted has an error saying why; tests fail on it. */
    class MountedCard
    {
    public:
        enum class FileSystem { exfat, tmpfs };

        MountedCard (FileSystem fileSystem, int megabytes);
        ~MountedCard();

        /** Empty once mounted; otherwise why it could not be. */
        const juce::String& error() const       { return failure; }

        /** The card's top folder. */
        const juce::File& folder() const        { return mountPoint; }

        /** Writes a file of zeros that leaves only bytesLeft free on the card
            (0: until the card takes no more); returns an error text, empty on success. */
        juce::String fillLeaving (juce::int64 bytesLeft) const;

        /** Remounts the card read-only or writable again; returns an error text, empty on success. */
        juce::String remount (bool readOnly) const;

        /** Unmounts and mounts the card again, so that what is read next comes
            from the device, not from what the system held (tmpfs, which keeps
            nothing once unmounted, stays as it is); returns an error text. */
        juce::String mountAgain();

        /** Pulls the card: the process serving the file system is killed, so
            that every call on the card fails from now on (exFAT only). */
        void pull();

    private:
        const FileSystem fileSystem;
        juce::File scratch, image, mountPoint;
        juce::String loopDevice, failure;
        std::unique_ptr<juce::ChildProcess> server;

        juce::String mount();
        juce::String unmount();
    };
}
