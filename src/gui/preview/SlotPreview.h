#pragma once

#include "bank/convert/SampleEdits.h"
#include "bank/decode/LoadedSample.h"
#include "gui/preview/EditPreview.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Vesk
{

/** The sound of one slot: its sample's preview, the render of its edits
    that plays instead while the slot is edited, and its waveform. The
    preview engine owns one for each slot; the slot's component only shows
    it and asks it to play.

    Message thread, except that the preview mixer pulls the transport on the
    audio thread (the transport locks itself) and the engine's thumbnail
    thread builds the waveform.
*/
class SlotPreview : private juce::ChangeListener
{
public:
    enum TransportState
    {
        Stopped,
        Starting,
        Playing,
        Stopping
    };

    /** The waveform is built by the cache's thread, which every slot shares. */
    explicit SlotPreview (juce::AudioThumbnailCache& thumbnailCache);
    ~SlotPreview() override;

    /** Makes a loaded sample the one that plays: its preview, waveform and
        gain. A sample that cannot be read again is not taken: returns false. */
    bool show (std::shared_ptr<const LoadedSample> newSample);

    /** No sample, no preview, no waveform. */
    void clear();

    /** Plays the sample as the export writes it with these edits and
        options, or the sample itself when the edits leave it as it is
        (exactly as a slot never edited plays). Edited, the sound is the
        export's conversion written in the background (EditRenderer); a play
        asked for meanwhile starts once it is written.

        A change while the preview plays is heard from the next play: the
        sound under way plays on to its end or its stop unchanged, so that
        nothing switches under it. */
    void previewEdits (const SampleEdits& edits, const ConversionOptions& options);

    /** Starts the preview, or stops it while it plays; without a sample it does nothing. */
    void toggle();

    /** Stops the preview if it plays. */
    void stop();

    /** The single place where the play state changes. */
    void changeState (TransportState newState);

    TransportState getTransportState() const noexcept       { return state; }

    /** Follows the transport: its change messages arrive asynchronously. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The sample that plays; null without one. */
    const std::shared_ptr<const LoadedSample>& getSample() const noexcept   { return sample; }

    /** Whether the preview plays a render of edits rather than the sample itself. */
    bool isPlayingRender() const noexcept                   { return heard != nullptr; }

    /** Whether a render of edits asked for is still being written. */
    bool isRenderingEdits() const noexcept                  { return renderer.isRendering(); }

    /** The plan of the last render written, which an edited slot draws; none
        while the slot plays its sample as it is. */
    const std::optional<ConversionPlan>& getRenderedPlan() const noexcept   { return renderedPlan; }

    /** The sound of the last render written, as the lowest and highest value
        of each run of its frames (a run is one frame for up to 16,384 frames,
        so that a short slice is drawn frame by frame, and more for a longer
        sound), in the order they are written; empty while there is none,
        and for a render longer than 30 s, which the waveform draws well. */
    const std::vector<juce::Range<float>>& getRenderedShape() const noexcept { return renderedShape; }

    /** How far the sound has played, 0 to 1, over what plays: the render of
        the edits, or the sample. */
    double getPlayedFraction() const;

    /** Whether something moves: the sound plays or its waveform is being built. */
    bool isMoving() const;

    /** The preview's transport, which the mixer pulls on the audio thread. */
    juce::AudioTransportSource& getTransport() noexcept                      { return transportSource; }
    const juce::AudioTransportSource& getTransport() const noexcept          { return transportSource; }

    /** The sample's own source, which the transport reads unless a render
        plays; null without a sample. */
    juce::AudioFormatReaderSource* getPreviewSource() noexcept               { return readerSource.get(); }
    const juce::AudioFormatReaderSource* getPreviewSource() const noexcept   { return readerSource.get(); }

    juce::AudioThumbnail& getThumbnail() noexcept                            { return thumbnail; }
    const juce::AudioThumbnail& getThumbnail() const noexcept                { return thumbnail; }

    /** Called on the message thread when anything that a view draws has
        changed: the sample, the play state, a render landed, the waveform grew. */
    std::function<void()> onChanged;

private:
    std::shared_ptr<const LoadedSample> sample;

    /** The preview's source, read by the audio thread through transportSource. */
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;

    /** The render of the edits that the transport reads instead of readerSource, if any. */
    std::unique_ptr<RenderedSound> heard;

    /** The sound that takes over at the next start (null: the sample itself),
        while switchWaiting: it came while the preview played. */
    std::unique_ptr<RenderedSound> waiting;
    bool switchWaiting = false;

    /** Whether the slot has edits that change its sound. */
    bool previewsEdits = false;

    /** A start that waits for the render of the edits. */
    bool startWhenRendered = false;

    /** Set by a new sample while the preview plays: the transport still pulls
        one fading block from the new source, which moves it past its first
        frames, so the new sample's first start rewinds it. */
    bool rewindOnNextStart = false;

    TransportState state = Stopped;
    std::optional<ConversionPlan> renderedPlan;
    std::vector<juce::Range<float>> renderedShape;

    juce::AudioThumbnail thumbnail;
    bool waveformComplete = true;

    juce::AudioTransportSource transportSource;
    EditRenderer renderer;

    void startTransport();
    void rendered (std::unique_ptr<RenderedSound> sound);
    void switchTo (std::unique_ptr<RenderedSound> sound);
    void hear (std::unique_ptr<RenderedSound> sound);
    void forgetRenders();
    void changed();

    JUCE_DECLARE_NON_COPYABLE (SlotPreview)
};

} // namespace Vesk
