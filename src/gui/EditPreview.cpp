/*
 * Renders edits on a one-thread pool and swaps the results into a playing transport. render
 * numbers each request, the job writes a temporary file, and a callback posted to the message
 * thread hands that file to takeOver. pendingRenders, the source and the play flags are touched
 * only on the message thread; the atomic latestRender counter is what the two threads share.
 */
#include "EditPreview.h"

#include "BankExport.h"
#include "ModuleFormat.h"

namespace Vesk
{

class EditPreview::RenderJob : public juce::ThreadPoolJob
{
public:
    RenderJob (EditPreview& owner, int renderNumber, std::shared_ptr<const LoadedSample> sampleToRender,
               const SampleEdits& editsToRender, const ConversionOptions& optionsToRender)
        : juce::ThreadPoolJob ("Edit preview"),
          preview (&owner), latest (owner.latestRender), number (renderNumber),
          sample (std::move (sampleToRender)), edits (editsToRender), options (optionsToRender)
    {
    }

    JobStatus runJob() override
    {
        // A change that a later one has overtaken is not worth writing.
        const auto overtaken = latest->load() != number;
        const auto target = juce::File::createTempFile (".tolva-edit.wav");
        const auto result = overtaken ? SampleFileResult() : writeSampleFile (*sample, edits, target, options);

        // The job may be gone by the time this runs, so it captures copies. The weak reference is
        // null once the preview is destroyed, and the file is then deleted here, as it is after an
        // overtaken render.
        juce::MessageManager::callAsync ([preview = preview, target, result, overtaken]
        {
            if (preview != nullptr)
            {
                preview->pendingRenders--;

                if (! overtaken)
                {
                    preview->takeOver (target, result.written, result.gainLimited);
                    return;
                }
            }

            target.deleteFile();
        });

        return jobHasFinished;
    }

private:
    const juce::WeakReference<EditPreview> preview;
    const std::shared_ptr<std::atomic<int>> latest;
    const int number;
    const std::shared_ptr<const LoadedSample> sample;
    const SampleEdits edits;
    const ConversionOptions options;
};

//==============================================================================
EditPreview::EditPreview() = default;

EditPreview::~EditPreview()
{
    // The wait has no time limit: a render already writing runs to its end before the members go.
    renderThread.removeAllJobs (true, -1);
    transport.setSource (nullptr);
    source.reset();
    file.deleteFile();
}

void EditPreview::render (std::shared_ptr<const LoadedSample> sample, const SampleEdits& edits, const ConversionOptions& options)
{
    ++pendingRenders;
    // With renders 1, 2 and 3 asked for quickly, job 1 may already be writing and still takes
    // over, job 2 sees the counter at 3 and writes nothing, and job 3 takes over last.
    renderThread.addJob (new RenderJob (*this, ++*latestRender, std::move (sample), edits, options), true);
}

void EditPreview::takeOver (const juce::File& rendered, bool written, bool gainLimited)
{
    // Read before the source is taken away, which stops the transport and loses its position.
    const auto wasPlaying = transport.isPlaying();
    const auto position = transport.getCurrentPosition();

    // The transport must be done with the old file before it goes.
    transport.setSource (nullptr);
    source.reset();
    file.deleteFile();
    file = rendered;

    // The exchange comes first so that the flag is cleared even when wasPlaying is true.
    const auto startNow = std::exchange (playWhenRendered, false) || wasPlaying;
    juce::WavAudioFormat wav;
    auto* reader = written ? wav.createReaderFor (file.createInputStream().release(), true) : nullptr;

    if (reader != nullptr)
    {
        source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
        source->setLooping (looping);
        transport.setSource (source.get(), 0, nullptr, ModuleFormat::sampleRate);

        // A cut shorter than the place reached plays again from its start.
        if (startNow)
        {
            transport.setPosition (wasPlaying && position < transport.getLengthInSeconds() ? position : 0.0);
            transport.start();
        }
    }

    if (onRendered != nullptr)
        onRendered (reader != nullptr, gainLimited);
}

void EditPreview::play()
{
    if (isRendering() || source == nullptr)
    {
        playWhenRendered = true;
        return;
    }

    transport.setPosition (0.0);
    transport.start();
}

void EditPreview::stop()
{
    playWhenRendered = false;
    transport.stop();
    transport.setPosition (0.0);
}

void EditPreview::setLooping (bool shouldLoop)
{
    looping = shouldLoop;

    if (source != nullptr)
        source->setLooping (looping);
}

} // namespace Vesk
