#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Vesk
{

/** The bytes of a loaded source, held as they were when it was loaded.

    A file is opened once, at loading; every stream made afterwards reads that
    same open file, so a sample keeps its sound when the file on disk is
    written over by rename (as an export does), moved or deleted. Streams are
    independent of each other and may be read on different threads, one
    thread per stream.
*/
class SourceBytes
{
public:
    virtual ~SourceBytes() = default;

    /** A new stream over the bytes, positioned at their start. */
    virtual std::unique_ptr<juce::InputStream> createStream() const = 0;

    /** The bytes' size when they were opened. */
    virtual juce::int64 getSize() const = 0;

    /** Opens a regular file for reading; null when it cannot be opened. */
    static std::shared_ptr<const SourceBytes> openFile (const juce::File& file);

    /** Bytes held in memory: what a fuzzer or a test hands over. */
    static std::shared_ptr<const SourceBytes> fromMemory (juce::MemoryBlock bytes);
};

} // namespace Vesk
