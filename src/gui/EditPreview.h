#pragma once

#include "SampleEdits.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Vesk
{

/** Plays a sample as the export writes it with its edits: the export's own
    conversion writes it, on a thread of the preview's own, into a file that
    then plays. Each change is written into a new file while the last one
    goes on playing; the new one takes over where the last one was, so that
    the message thread never waits for a conversion. The files are module
    samples on disk, so memory stays small whatever the length; each goes
    once the next has taken over, the last with the preview.

    Message thread, except the transport, which the preview mixer pulls on the
    audio thread (the transport locks itself).
*/
class EditPreview
{
public:
    EditPreview();
    ~EditPreview();

    /** Writes the sample with these edits and the options, and plays that
        from then on. Changes that come faster than they can be written are
        skipped but for the last. */
    void render (std::shared_ptr<const LoadedSample> sample, const SampleEdits& edits, const ConversionOptions& options);

    /** Whether a render has not yet taken over. */
    bool isRendering() const noexcept                       { return pendingRenders > 0; }

    /** Called on the message thread when a render has taken over: whether the
        edits' gain was limited, and whether it could be written at all. */
    std::function<void (bool written, bool gainLimited)> onRendered;

    /** Plays the last render from its start, or the next one once it is written. */
    void play();

    void stop();

    /** Whether the sound starts again when it ends, also while it plays. */
    void setLooping (bool shouldLoop);

    bool isPlaying() const                                  { return transport.isPlaying() || playWhenRendered; }

    /** The transport that the preview mixer pulls. */
    juce::AudioTransportSource& getTransport() noexcept     { return transport; }

    /** The file that plays: what the export writes. */
    const juce::File& getFile() const noexcept              { return file; }

private:
    class RenderJob;

    juce::ThreadPool renderThread { 1 };
    juce::File file;
    juce::AudioTransportSource transport;
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    bool looping = false;
    bool playWhenRendered = false;
    int pendingRenders = 0;
    std::shared_ptr<std::atomic<int>> latestRender = std::make_shared<std::atomic<int>> (0);

    void takeOver (const juce::File& rendered, bool written, bool gainLimited);

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditPreview)
    JUCE_DECLARE_NON_COPYABLE (EditPreview)
};

} // namespace Vesk
