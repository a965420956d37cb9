/*
 * Plays a file by first converting it to a temporary one. play() queues the conversion, and the
 * renderer hands the result to takeOver(), which puts it under the transport and starts it.
 * waitingFor is set from play() until takeOver() or stop(), so isPlaying() is also true while the
 * file is being written.
 */
#include "gui/preview/BrowserPreview.h"

#include "bank/browse/Audition.h"
#include "bank/format/ModuleFormat.h"

namespace Vesk
{

namespace
{
    RenderOutcome writeAuditionOf (const juce::File& source, const juce::File& target, const ConversionOptions& options)
    {
        const auto audition = writeAudition (source, target, options);
        RenderOutcome outcome;
        outcome.result.written = audition.written;

        if (audition.refusal)
            outcome.problem = LoadFailure { source, *audition.refusal }.describeReason();
        else if (! audition.written)
            outcome.problem = "could not be converted";

        return outcome;
    }
}

BrowserPreview::BrowserPreview()
{
    renderer.onRendered = [this] (std::unique_ptr<RenderedSound> rendered) { takeOver (std::move (rendered)); };
}

BrowserPreview::~BrowserPreview()
{
    // The transport holds a plain pointer into sound, and member order alone would destroy sound
    // first.
    transport.setSource (nullptr);
    sound.reset();
}

void BrowserPreview::play (const juce::File& file, const ConversionOptions& options)
{
    // An earlier file still being written must not sound before this one.
    renderer.cancel();
    transport.stop();
    waitingFor = lastAskedFor = file;
    renderer.render ([file, options] (const juce::File& target) { return writeAuditionOf (file, target, options); });
}

void BrowserPreview::stop()
{
    // Cancelling keeps the pending result from reaching takeOver(). lastAskedFor stays, so
    // getFile() still names the file.
    renderer.cancel();
    waitingFor = juce::File();
    transport.stop();
}

void BrowserPreview::takeOver (std::unique_ptr<RenderedSound> rendered)
{
    const auto file = std::exchange (waitingFor, juce::File());

    // The transport must be done with the old file before it goes.
    transport.setSource (nullptr);
    sound = std::move (rendered);

    if (sound->source == nullptr)
    {
        // The problem is empty when the file was written but could not be read back, hence the
        // general wording.
        if (onProblem != nullptr)
            onProblem (file, sound->problem.isNotEmpty() ? sound->problem : juce::String ("could not be converted"));

        return;
    }

    transport.setSource (sound->source.get(), 0, nullptr, ModuleFormat::sampleRate);
    transport.start();

    if (onStarted != nullptr)
        onStarted (file);
}

} // namespace Vesk
