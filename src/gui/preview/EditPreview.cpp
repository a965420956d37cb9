/*
 * Renders edited samples to temporary files in the background and plays them. EditRenderer numbers
 * each render and queues a job, which writes the file and posts the outcome to the message thread;
 * there it becomes a RenderedSound unless it was overtaken or cancelled. The file belongs first to
 * an UnclaimedRender and then to the RenderedSound, and its last owner deletes it. EditPreview
 * swaps each new sound into its transport and carries on playing where it was.
 */
#include "gui/preview/EditPreview.h"

#include "bank/format/ModuleFormat.h"

namespace Vesk
{

RenderedSound::RenderedSound (const juce::File& renderedFile, RenderOutcome howItWent)
    : file (renderedFile), result (howItWent.result), problem (howItWent.problem)
{
    juce::WavAudioFormat wav;

    // source stays null when nothing was written or no reader could be made, so it is checked
    // before playing. The reader owns the stream, and source owns the reader.
    if (auto* reader = result.written ? wav.createReaderFor (file.createInputStream().release(), true) : nullptr)
        source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
}

RenderedSound::~RenderedSound()
{
    // Closes the stream first, as some platforms refuse to delete an open file.
    source.reset();
    file.deleteFile();
}

//==============================================================================
namespace
{
    /** A written render on its way to the message thread. Whoever takes it over
        claims its file; otherwise the file goes with it: a render overtaken or
        cancelled, or whose message is never delivered because the program quits first. */
    class UnclaimedRender
    {
    public:
        explicit UnclaimedRender (const juce::File& renderedFile) : file (renderedFile) {}

        ~UnclaimedRender()
        {
            if (! claimed)
                file.deleteFile();
        }

        juce::File claim() noexcept
        {
            claimed = true;
            return file;
        }

    private:
        const juce::File file;
        bool claimed = false;

        JUCE_DECLARE_NON_COPYABLE (UnclaimedRender)
    };
}

//==============================================================================
class EditRenderer::RenderJob : public juce::ThreadPoolJob
{
public:
    RenderJob (EditRenderer& owner, int renderNumber, RenderWriter writerToUse)
        : juce::ThreadPoolJob ("Edit render"),
          renderer (&owner), latest (owner.latestRender), number (renderNumber), writer (std::move (writerToUse))
    {
    }

    JobStatus runJob() override
    {
        // A change that a later one has overtaken is not worth writing.
        const auto overtaken = latest->load() != number;
        const auto target = juce::File::createTempFile (".tolva-edit.wav");
        const auto outcome = overtaken ? RenderOutcome() : writer (target);

        // The render is held by a shared pointer because callAsync needs a copyable function and
        // UnclaimedRender cannot be copied. When the last copy of the function goes, an unclaimed
        // file is deleted.
        juce::MessageManager::callAsync ([renderer = renderer, number = number, render = std::make_shared<UnclaimedRender> (target),
                                          outcome, overtaken]
        {
            if (renderer == nullptr)
                return;

            renderer->pendingRenders--;

            // overtaken was settled before the writing began, so a render already under way when a
            // newer one is asked for is still delivered. A caller that must not get it has to
            // cancel, as BrowserPreview::play() does.
            if (! overtaken && number > renderer->cancelledUpTo && renderer->onRendered != nullptr)
                renderer->onRendered (std::make_unique<RenderedSound> (render->claim(), outcome));
        });

        return jobHasFinished;
    }

    bool isFor (const EditRenderer& owner) const    { return renderer.get() == &owner; }

private:
    const juce::WeakReference<EditRenderer> renderer;
    // Shared so that the render thread can read the counter without going through the renderer,
    // which the job dereferences on the message thread alone.
    const std::shared_ptr<std::atomic<int>> latest;
    const int number;
    const RenderWriter writer;
};

//==============================================================================
EditRenderer::EditRenderer() = default;

EditRenderer::~EditRenderer()
{
    // The other renderers' jobs share the thread and stay.
    struct OwnJobs : juce::ThreadPool::JobSelector
    {
        explicit OwnJobs (const EditRenderer& r) : renderer (r) {}

        bool isJobSuitable (juce::ThreadPoolJob* job) override
        {
            auto* render = dynamic_cast<RenderJob*> (job);
            return render != nullptr && render->isFor (renderer);
        }

        const EditRenderer& renderer;
    };

    OwnJobs ownJobs (*this);
    // Interrupts this renderer's jobs and waits for them without a time limit. Messages they have
    // already posted find the weak reference null and do nothing but drop their file.
    renderThreads->pool.removeAllJobs (true, -1, &ownJobs);
}

void EditRenderer::render (std::shared_ptr<const LoadedSample> sample, const SampleEdits& edits, const ConversionOptions& options)
{
    // Captures by value what the render thread will use; the shared pointers keep the sample and
    // the keeper alive until the job is done.
    render ([keeperToUse = keeper, sample = std::move (sample), edits, options] (const juce::File& target)
    {
        return RenderOutcome { writeSampleFile (sample, edits, target, options, *keeperToUse), {} };
    });
}

void EditRenderer::render (RenderWriter writer)
{
    ++pendingRenders;
    // Raising the number is what marks the jobs queued earlier as overtaken, so a burst of edits
    // skips those that have not begun.
    renderThreads->pool.addJob (new RenderJob (*this, ++*latestRender, std::move (writer)));
}

//==============================================================================
EditPreview::EditPreview()
{
    renderer.onRendered = [this] (std::unique_ptr<RenderedSound> rendered) { takeOver (std::move (rendered)); };
}

EditPreview::~EditPreview()
{
    transport.setSource (nullptr);
    sound.reset();
}

void EditPreview::render (std::shared_ptr<const LoadedSample> sample, const SampleEdits& edits, const ConversionOptions& options)
{
    renderer.render (std::move (sample), edits, options);
}

void EditPreview::takeOver (std::unique_ptr<RenderedSound> rendered)
{
    // Both are read before the source is taken away, which stops the transport.
    const auto wasPlaying = transport.isPlaying();
    const auto position = transport.getCurrentPosition();

    // The transport must be done with the old file before it goes.
    transport.setSource (nullptr);
    sound = std::move (rendered);

    // The exchange stands first so that the request is always cleared; after wasPlaying it would
    // be skipped while playing, and the request would linger until a later render.
    const auto startNow = std::exchange (playWhenRendered, false) || wasPlaying;

    if (sound->source != nullptr)
    {
        sound->source->setLooping (looping);
        transport.setSource (sound->source.get(), 0, nullptr, ModuleFormat::sampleRate);

        // A cut shorter than the place reached plays again from its start.
        if (startNow)
        {
            // Playing at 1.5 s, a new sound of 2 s goes on from 1.5 s, while one of 1.2 s starts
            // at 0. A start asked for by play() while nothing sounded also begins at 0.
            transport.setPosition (wasPlaying && position < transport.getLengthInSeconds() ? position : 0.0);
            transport.start();
        }
    }

    // Told for failed renders too, and after the swap, so that the callback finds the transport
    // with its new source.
    if (onRendered != nullptr)
        onRendered (sound->source != nullptr, sound->result.gainLimited);
}

void EditPreview::play()
{
    // While a render is pending the present sound is out of date, so the request is noted and
    // takeOver() starts the new one.
    if (isRendering() || sound == nullptr || sound->source == nullptr)
    {
        playWhenRendered = true;
        return;
    }

    transport.setPosition (0.0);
    transport.start();
}

void EditPreview::stop()
{
    // Without this, a play() still waiting for its render would start the sound after the stop.
    playWhenRendered = false;
    transport.stop();
    transport.setPosition (0.0);
}

void EditPreview::setLooping (bool shouldLoop)
{
    // Remembered even with no sound loaded, as takeOver() applies it to each new source.
    looping = shouldLoop;

    if (sound != nullptr && sound->source != nullptr)
        sound->source->setLooping (looping);
}

} // namespace Vesk
