#include "EditPreview.h"

#include "BankExport.h"
#include "ModuleFormat.h"

namespace Vesk
{

EditPreview::EditPreview()
    : file (juce::File::createTempFile (".tolva-edit.wav"))
{
}

EditPreview::~EditPreview()
{
    transport.setSource (nullptr);
    source.reset();
    file.deleteFile();
}

bool EditPreview::write (const LoadedSample& sample, const SampleEdits& edits, const ConversionOptions& options)
{
    // The transport must be done with the old file before it is written again.
    transport.setSource (nullptr);
    source.reset();

    if (! writeSampleFile (sample, edits, file, options).written)
        return false;

    juce::WavAudioFormat wav;
    auto* reader = wav.createReaderFor (file.createInputStream().release(), true);

    if (reader == nullptr)
        return false;

    source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    source->setLooping (looping);
    transport.setSource (source.get(), 0, nullptr, ModuleFormat::sampleRate);
    return true;
}

bool EditPreview::play (const LoadedSample& sample, const SampleEdits& edits, const ConversionOptions& options)
{
    if (! write (sample, edits, options))
        return false;

    transport.setPosition (0.0);
    transport.start();
    return true;
}

bool EditPreview::update (const LoadedSample& sample, const SampleEdits& edits, const ConversionOptions& options)
{
    if (! isPlaying())
        return true;

    const auto position = transport.getCurrentPosition();

    if (! write (sample, edits, options))
        return false;

    // A cut shorter than the place reached plays again from its start.
    transport.setPosition (position < transport.getLengthInSeconds() ? position : 0.0);
    transport.start();
    return true;
}

void EditPreview::stop()
{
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
