#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

namespace Vesk::SndfileMetadata
{

/** The source's loops and unity note, instrument ranges, cue points and their
    labels, broadcast extension and text tags, under the keys that JUCE's WAV
    writer (juce::WavAudioFormat) turns back into "smpl", "inst", "cue ",
    "LIST"/"adtl", "bext" and "LIST"/"INFO" chunks, with the values that JUCE's
    WAV reader gives for the same WAV file.

    Reads chunks of the open file and puts the file position back, so call it
    right after opening, before the first read, on the opening thread.
*/
juce::StringPairArray read (SNDFILE* handle, int format);

} // namespace Vesk::SndfileMetadata
