#include "gui/preview/SlotPreview.h"

#include "bank/format/InputFormats.h"
#include "bank/format/ModuleFormat.h"
#include "gui/app/BenchmarkLog.h"

namespace Vesk
{

namespace
{
    /** Each sample shown gets a thumbnail hash of its own, across every slot,
        so that the shared cache never gives one sample's waveform to another. */
    juce::int64 nextThumbnailHash()
    {
        static std::atomic<juce::int64> lastHash { 0 };
        return ++lastHash;
    }

    constexpr juce::int64 maxShapeRuns = 16384;

    // Read on the message thread as a render lands: 30 s take a few ms.
    // Longer, the waveform's own blocks are finer than a column anyway.
    constexpr juce::int64 maxShapeFrames = 30 * 44100;

    /** The lowest and highest value of each run of the sound's frames, over
        every channel; empty when it cannot be read or is longer than
        maxShapeFrames. */
    std::vector<juce::Range<float>> shapeOf (const RenderedSound& sound)
    {
        std::vector<juce::Range<float>> shape;
        auto* reader = sound.source != nullptr ? sound.source->getAudioFormatReader() : nullptr;

        if (reader == nullptr || reader->lengthInSamples > maxShapeFrames)
            return shape;

        const auto length = reader->lengthInSamples;
        const auto run = juce::jmax ((juce::int64) 1, (length + maxShapeRuns - 1) / maxShapeRuns);
        const auto numChannels = (int) reader->numChannels;
        std::vector<juce::Range<float>> levels ((size_t) numChannels);

        for (juce::int64 start = 0; start < length; start += run)
        {
            reader->readMaxLevels (start, juce::jmin (run, length - start), levels.data(), numChannels);
            auto runLevels = levels.front();

            for (const auto& channel : levels)
                runLevels = runLevels.getUnionWith (channel);

            shape.push_back (runLevels);
        }

        return shape;
    }
}

SlotPreview::SlotPreview (juce::AudioThumbnailCache& thumbnailCache)
    : thumbnail (512, inputFormats(), thumbnailCache)
{
    transportSource.addChangeListener (this);
    thumbnail.addChangeListener (this);
    renderer.onRendered = [this] (std::unique_ptr<RenderedSound> sound) { rendered (std::move (sound)); };
}

SlotPreview::~SlotPreview()
{
    thumbnail.removeChangeListener (this);
    thumbnail.clear();
    transportSource.removeChangeListener (this);
    transportSource.setSource (nullptr);
}

void SlotPreview::changed()
{
    if (onChanged != nullptr)
        onChanged();
}

void SlotPreview::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &transportSource)
    {
        changeState (transportSource.isPlaying() ? Playing : Stopped);
        return;
    }

    if (source != &thumbnail)
        return;

    if (! waveformComplete && thumbnail.isFullyLoaded())
    {
        waveformComplete = true;
        BenchmarkLog::note ("waveform complete");
    }

    changed();
}

//==============================================================================
bool SlotPreview::show (std::shared_ptr<const LoadedSample> newSample)
{
    auto previewReader = newSample->createReader();
    auto thumbnailReader = newSample->createReader();

    if (previewReader == nullptr || thumbnailReader == nullptr)
        return false;

    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (previewReader.release(), true);

    rewindOnNextStart = transportSource.isPlaying();
    transportSource.setSource (newSource.get(), 0, nullptr, newSample->sourceRate);
    transportSource.setGain (newSample->gain);

    thumbnail.setReader (thumbnailReader.release(), nextThumbnailHash());
    waveformComplete = false;

    // Only now may the old source go: the transport no longer pulls from it.
    forgetRenders();
    readerSource = std::move (newSource);
    sample = std::move (newSample);
    changed();
    BenchmarkLog::note ("sample shown");
    return true;
}

void SlotPreview::clear()
{
    transportSource.stop();
    changeState (Stopped);
    transportSource.setSource (nullptr);
    transportSource.setGain (1.0f);

    // Only now may the source go: the transport no longer pulls from it.
    forgetRenders();
    readerSource.reset();
    sample.reset();
    rewindOnNextStart = false;

    thumbnail.clear();
    waveformComplete = true;
    changed();
}

//==============================================================================
void SlotPreview::changeState (TransportState newState)
{
    if (newState == state)
        return;

    state = newState;
    changed();

    switch (state)
    {
        case Stopped:   transportSource.setPosition (0.0); break;
        case Starting:  startTransport(); break;
        case Playing:   break;
        case Stopping:  startWhenRendered = false; transportSource.stop(); break;
    }
}

void SlotPreview::startTransport()
{
    if (previewsEdits && renderer.isRendering())
    {
        startWhenRendered = true;
        return;
    }

    if (std::exchange (switchWaiting, false))
        hear (std::move (waiting));

    if (std::exchange (rewindOnNextStart, false))
        transportSource.setPosition (0.0);

    transportSource.start();
}

void SlotPreview::toggle()
{
    if (sample == nullptr)
        return;

    if (state == Stopped || state == Stopping)
        changeState (Starting);
    else
        changeState (Stopping);
}

void SlotPreview::stop()
{
    startWhenRendered = false;

    if (state == Starting || state == Playing)
        changeState (Stopping);
}

double SlotPreview::getPlayedFraction() const
{
    // An edited slot plays the written sound across the waveform.
    const auto totalLength = heard != nullptr ? transportSource.getLengthInSeconds() : thumbnail.getTotalLength();

    // A sample of zero length has nowhere to move: it stays at the start.
    if (totalLength <= 0.0)
        return 0.0;

    return transportSource.getCurrentPosition() / totalLength;
}

bool SlotPreview::isMoving() const
{
    const auto waveformBeingBuilt = thumbnail.getNumChannels() > 0 && ! thumbnail.isFullyLoaded();
    return transportSource.isPlaying() || waveformBeingBuilt;
}

//==============================================================================
void SlotPreview::previewEdits (const SampleEdits& edits, const ConversionOptions& options)
{
    previewsEdits = sample != nullptr && ! edits.isIdentity();

    if (previewsEdits)
    {
        renderer.render (sample, edits, options);
        return;
    }

    renderer.cancel();
    renderedPlan.reset();
    renderedShape.clear();

    if (heard != nullptr || switchWaiting)
        switchTo (nullptr);

    // Nothing is left to wait for.
    if (std::exchange (startWhenRendered, false))
        startTransport();
}

void SlotPreview::rendered (std::unique_ptr<RenderedSound> sound)
{
    // Drawn at once, even while the sound waits for the one under way to end.
    renderedPlan = sound->result.written ? sound->result.plan : std::nullopt;
    renderedShape = renderedPlan.has_value() ? shapeOf (*sound) : std::vector<juce::Range<float>> {};
    changed();
    switchTo (std::move (sound));

    if (! renderer.isRendering() && std::exchange (startWhenRendered, false))
        startTransport();
}

void SlotPreview::switchTo (std::unique_ptr<RenderedSound> sound)
{
    if (transportSource.isPlaying())
    {
        waiting = std::move (sound);
        switchWaiting = true;
        return;
    }

    waiting.reset();
    switchWaiting = false;
    hear (std::move (sound));
}

void SlotPreview::hear (std::unique_ptr<RenderedSound> sound)
{
    // A render that could not be written plays nothing, as the export writes nothing.
    if (sound != nullptr)
        transportSource.setSource (sound->source.get(), 0, nullptr, ModuleFormat::sampleRate);
    else
        transportSource.setSource (readerSource.get(), 0, nullptr, sample->sourceRate);

    // The transport ramps a new gain over the next block it plays, which may
    // be the first of the sound when a start follows at once: a render plays
    // at unity and the sample at its own gain, far apart. One frame pulled
    // while it is stopped takes the gain at once, and no frame of the sound
    // leaves it.
    transportSource.setGain (sound != nullptr ? 1.0f : sample->gain);
    juce::AudioBuffer<float> frame (2, 1);
    transportSource.getNextAudioBlock (juce::AudioSourceChannelInfo (frame));
    transportSource.setNextReadPosition (0);

    // Only now may the last render go: the transport no longer pulls from it.
    heard = std::move (sound);
    changed();
}

void SlotPreview::forgetRenders()
{
    renderer.cancel();
    previewsEdits = switchWaiting = startWhenRendered = false;
    waiting.reset();
    heard.reset();
    renderedPlan.reset();
    renderedShape.clear();
}

} // namespace Vesk
