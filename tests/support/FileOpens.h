#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <sys/inotify.h>
#include <unistd.h>

namespace TestFixtures
{
    /** The files that anything opens in some folders, as the kernel sees it:
        whatever path reading takes, a file it never opened it never read. */
    class FileOpens
    {
    public:
        explicit FileOpens (const juce::Array<juce::File>& folders)
        {
            EXPECT_GE (fd, 0);

            for (const auto& folder : folders)
                watched[inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN)] = folder;
        }

        ~FileOpens()    { close (fd); }

        /** Every file opened in the folders since the watch began. */
        const std::set<juce::File>& opened()
        {
            alignas (inotify_event) char buffer[4096];

            for (auto numRead = read (fd, buffer, sizeof (buffer)); numRead > 0; numRead = read (fd, buffer, sizeof (buffer)))
            {
                for (auto* next = buffer; next < buffer + numRead;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (next);

                    if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                        files.insert (watched[event->wd].getChildFile (event->name));

                    next += sizeof (inotify_event) + event->len;
                }
            }

            return files;
        }

    private:
        const int fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        std::map<int, juce::File> watched;
        std::set<juce::File> files;

        JUCE_DECLARE_NON_COPYABLE (FileOpens)
    };
}
