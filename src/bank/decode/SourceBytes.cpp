#include "bank/decode/SourceBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vesk
{

namespace
{
    /** Reads an open file by position (pread), so that any number of these
        streams share one descriptor without sharing a file position. */
    class DescriptorStream final : public juce::InputStream
    {
    public:
        DescriptorStream (std::shared_ptr<const int> descriptorToRead, juce::int64 size)
            : descriptor (std::move (descriptorToRead)), totalLength (size)
        {
        }

        juce::int64 getTotalLength() override       { return totalLength; }
        bool isExhausted() override                 { return position >= totalLength; }
        juce::int64 getPosition() override          { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto wanted = (size_t) juce::jmin ((juce::int64) juce::jmax (0, maxBytesToRead), totalLength - position);
            auto* destination = static_cast<char*> (destBuffer);
            size_t done = 0;

            while (done < wanted)
            {
                const auto got = ::pread (*descriptor, destination + done, wanted - done, (off_t) (position + (juce::int64) done));

                if (got < 0 && errno == EINTR)
                    continue;

                // A file cut short under us simply ends early.
                if (got <= 0)
                    break;

                done += (size_t) got;
            }

            position += (juce::int64) done;
            return (int) done;
        }

    private:
        std::shared_ptr<const int> descriptor;
        const juce::int64 totalLength;
        juce::int64 position = 0;
    };

    class FileBytes final : public SourceBytes
    {
    public:
        FileBytes (int openDescriptor, juce::int64 sizeWhenOpened)
            : descriptor (new int (openDescriptor), [] (const int* d) { ::close (*d); delete d; }),
              size (sizeWhenOpened)
        {
        }

        std::unique_ptr<juce::InputStream> createStream() const override
        {
            // Decoders ask for a few kilobytes at a time; one system call per
            // 64 KiB instead keeps a whole bank's scan and export cheap.
            return std::make_unique<juce::BufferedInputStream> (new DescriptorStream (descriptor, size), bufferSize, true);
        }

        juce::int64 getSize() const override    { return size; }

    private:
        static constexpr int bufferSize = 1 << 16;

        std::shared_ptr<const int> descriptor;
        const juce::int64 size;
    };

    class MemoryBytes final : public SourceBytes
    {
    public:
        explicit MemoryBytes (juce::MemoryBlock bytes) : block (std::move (bytes)) {}

        std::unique_ptr<juce::InputStream> createStream() const override
        {
            return std::make_unique<juce::MemoryInputStream> (block, false);
        }

        juce::int64 getSize() const override    { return (juce::int64) block.getSize(); }

    private:
        const juce::MemoryBlock block;
    };
}

std::shared_ptr<const SourceBytes> SourceBytes::openFile (const juce::File& file)
{
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (descriptor < 0)
        return {};

    struct stat status {};

    // A folder, a pipe or a device is no sample, and reading one may never end
    // (hence O_NONBLOCK too: opening a pipe would wait for a writer).
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (descriptor);
        return {};
    }

    return std::make_shared<FileBytes> (descriptor, (juce::int64) status.st_size);
}

std::shared_ptr<const SourceBytes> SourceBytes::fromMemory (juce::MemoryBlock bytes)
{
    return std::make_shared<MemoryBytes> (std::move (bytes));
}

} // namespace Vesk
