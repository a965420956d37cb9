#pragma once

#include "SampleEdits.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Vesk
{

/** Plays a sample as the export writes it with its edits: the export's own
    conversion writes it into a file of the preview's own, which then plays.
    The file is a module sample, so memory stays small whatever the length;
    it goes with the preview.

    Message thread, except the transport, which the preview mixer pulls on the
    audio thread (the transport locks itself).
*/
class EditPreview
{
public:
    EditPreview();
    ~EditPreview();

    /** Writes the edited sound and plays it from its start; false, and
        silence, when it could not be written. */
    bool play (const LoadedSample&, const SampleEdits&, const ConversionOptions&);

    /** Writes the edited sound again after a change; while it plays, it goes
        on from where it was, so that the change is heard at once. */
    bool update (const LoadedSample&, const SampleEdits&, const ConversionOptions&);

    void stop();

    /** Whether the sound starts again when it ends, also while it plays. */
    void setLooping (bool shouldLoop);

    bool isPlaying() const                                  { return transport.isPlaying(); }

    /** The transport that the preview mixer pulls. */
    juce::AudioTransportSource& getTransport() noexcept     { return transport; }

    /** The file that plays: what the export writes. */
    const juce::File& getFile() const noexcept              { return file; }

private:
    const juce::File file;
    juce::AudioTransportSource transport;
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    bool looping = false;

    bool write (const LoadedSample&, const SampleEdits&, const ConversionOptions&);

    JUCE_DECLARE_NON_COPYABLE (EditPreview)
};

} // namespace Vesk
