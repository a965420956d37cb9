#pragma once

#include "gui/preview/EditPreview.h"

namespace Vesk
{

/** Plays files that no slot holds, as the module will play them: each file
    is written on the render thread (see RenderThreads) as an export would
    write it (writeAudition), then played from its start. A file asked for
    replaces the one before at once, whether that one was playing or still
    being written; files asked for faster than they are written are skipped
    but for the last. What plays is the written file, so a source that
    changes or goes meanwhile changes nothing of it. One written file at a
    time, and one being written.

    Message thread, except the transport, which the preview mixer pulls on
    the audio thread (the transport locks itself).
*/
class BrowserPreview
{
public:
    BrowserPreview();
    ~BrowserPreview();

    /** Plays the file converted with the options, once written, instead of
        whatever played before. */
    void play (const juce::File& file, const ConversionOptions& options);

    /** Stops the sound, and the file being written never plays. */
    void stop();

    /** Whether a file plays or is being written to play. */
    bool isPlaying() const              { return transport.isPlaying() || waitingFor != juce::File(); }

    /** Whether a file asked for, or dropped by stop, is still being written. */
    bool isRendering() const noexcept   { return renderer.isRendering(); }

    /** The file that plays or will, or the last one that did. */
    juce::File getFile() const          { return lastAskedFor; }

    /** Called on the message thread when a file starts to sound. */
    std::function<void (const juce::File&)> onStarted;

    /** Called on the message thread when a file cannot be played, with why
        in plain words, e.g. "not an audio file". */
    std::function<void (const juce::File&, const juce::String& problem)> onProblem;

    /** The transport that the preview mixer pulls. */
    juce::AudioTransportSource& getTransport() noexcept     { return transport; }

private:
    juce::AudioTransportSource transport;
    std::unique_ptr<RenderedSound> sound;
    juce::File waitingFor, lastAskedFor;
    EditRenderer renderer;

    void takeOver (std::unique_ptr<RenderedSound> rendered);

    JUCE_DECLARE_NON_COPYABLE (BrowserPreview)
};

} // namespace Vesk
