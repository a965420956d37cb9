#pragma once

#include "bank/card/BankExport.h"
#include "bank/convert/SampleEdits.h"
#include "gui/model/OnDemandThreadPool.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Vesk
{

/** What writing a render gave: how the sample file was written, and, when
    its source could not even be loaded, why. */
struct RenderOutcome
{
    SampleFileResult result;
    juce::String problem;
};

/** Writes a render into the target file, on the render thread. */
using RenderWriter = std::function<RenderOutcome (const juce::File& target)>;

/** A sample written with its edits, ready to play: the temporary file and a
    source reading it, which go together. Whoever plays it lets go of the
    source before it is destroyed. */
struct RenderedSound
{
    RenderedSound (const juce::File& renderedFile, RenderOutcome howItWent);
    ~RenderedSound();

    const juce::File file;
    const SampleFileResult result;

    /** Why the source could not be loaded; empty when it was. */
    const juce::String problem;

    /** Null when the file could not be written or read. */
    std::unique_ptr<juce::AudioFormatReaderSource> source;

    JUCE_DECLARE_NON_COPYABLE (RenderedSound)
};

/** The one thread on which every edit of the process is rendered, while
    any is. Hold it through a juce::SharedResourcePointer. */
struct RenderThreads
{
    OnDemandThreadPool pool { 1 };
};

/** Writes a sample with its edits as the export writes it: the export's own
    conversion writes it, on the render thread (RenderThreads), into a temporary
    module sample, so that the message thread never waits for a conversion.
    The sample's mono source is decoded once and kept (see DecodedMono), and
    so is the last cut resampled from it, in one keeper that every renderer
    of the process shares: the edit view and the slot that render the same
    edits decode and resample it once, a change of the gain or the fades
    resamples nothing, and memory stays within one sample's bounds whatever
    the length (see DecodedMonoKeeper).

    Message thread.
*/
class EditRenderer
{
public:
    EditRenderer();
    ~EditRenderer();

    /** Starts writing the sample with these edits and the options. Changes
        that come faster than they can be written are skipped but for the last. */
    void render (std::shared_ptr<const LoadedSample> sample, const SampleEdits& edits, const ConversionOptions& options);

    /** Starts a render that the writer writes, as render does with the export's
        conversion: what plays a file that no slot holds yet. */
    void render (RenderWriter writer);

    /** Drops the renders asked for so far: none of them is handed over. */
    void cancel() noexcept                                  { cancelledUpTo = *latestRender; }

    /** Whether a render asked for has not yet landed. */
    bool isRendering() const noexcept                       { return pendingRenders > 0; }

    /** Called on the message thread with each render that lands, the last
        one asked for last; one still being written when a later one was
        asked for lands too, as the nearest sound there is meanwhile. */
    std::function<void (std::unique_ptr<RenderedSound>)> onRendered;

private:
    class RenderJob;

    juce::SharedResourcePointer<DecodedMonoKeeper> keeper;
    juce::SharedResourcePointer<RenderThreads> renderThreads;
    int pendingRenders = 0;
    int cancelledUpTo = 0;
    std::shared_ptr<std::atomic<int>> latestRender = std::make_shared<std::atomic<int>> (0);

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditRenderer)
    JUCE_DECLARE_NON_COPYABLE (EditRenderer)
};

//==============================================================================
/** Plays a sample as the export writes it with its edits (see EditRenderer).
    Each change is written into a new file while the last one goes on
    playing; the new one takes over where the last one was. Each file goes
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
    bool isRendering() const noexcept                       { return renderer.isRendering(); }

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
    juce::File getFile() const                              { return sound != nullptr ? sound->file : juce::File(); }

private:
    juce::AudioTransportSource transport;
    std::unique_ptr<RenderedSound> sound;
    bool looping = false;
    bool playWhenRendered = false;
    EditRenderer renderer;

    void takeOver (std::unique_ptr<RenderedSound> rendered);

    JUCE_DECLARE_NON_COPYABLE (EditPreview)
};

} // namespace Vesk
