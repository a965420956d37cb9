#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace Vesk
{

/** The formats the program reads its input in: one shared list, from which
    the open dialog's patterns and the drop filter are made too. Built on
    first use; the list never changes afterwards, so it may be read from any
    thread. */
juce::AudioFormatManager& inputFormats();

/** The open dialog's file patterns, e.g. "*.wav;*.aif;...". */
juce::String inputFilePatterns();

/** Whether a file's extension is one that some input format reads (case is
    ignored). */
bool hasInputFileExtension (const juce::File& file);

} // namespace Vesk
