/*
 * Holds one format manager that the file patterns and the extension test both draw on.
 */
#include "bank/format/InputFormats.h"

#include "bank/format/SndfileAudioFormat.h"

namespace Vesk
{

namespace
{
    struct InputFormatList
    {
        InputFormatList()   { manager.registerFormat (new SndfileAudioFormat(), true); }

        juce::AudioFormatManager manager;
    };
}

juce::AudioFormatManager& inputFormats()
{
    // A local static is built once, even when several threads make the first call.
    static InputFormatList list;
    return list.manager;
}

juce::String inputFilePatterns()
{
    return inputFormats().getWildcardForAllFormats();
}

bool hasInputFileExtension (const juce::File& file)
{
    // hasFileExtension takes several extensions separated by semicolons.
    for (const auto* format : inputFormats())
        if (file.hasFileExtension (format->getFileExtensions().joinIntoString (";")))
            return true;

    return false;
}

} // namespace Vesk
