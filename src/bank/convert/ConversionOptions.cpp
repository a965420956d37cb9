/*
 * Gives the conversion choices their names, compares them with the standard ones, and moves them
 * to and from a settings file. nameOf is the one source of the words: storing writes them,
 * choiceNamed finds a value by them, and the longer description is built from them. What counts as
 * standard is whatever a default-constructed ConversionOptions holds.
 */
#include "bank/convert/ConversionOptions.h"

namespace Vesk
{

namespace
{
    using Resampler = ConversionOptions::Resampler;
    using MonoSource = ConversionOptions::MonoSource;
    using Dither = ConversionOptions::Dither;

    // The settings file's keys, which are the command line's option names too.
    constexpr const char* resamplerKey = "resampler";
    constexpr const char* monoKey = "mono";
    constexpr const char* ditherKey = "dither";

    /** The words for each choice that differs from the standard, joined by commas. */
    juce::String wordsForNonStandardChoices (const ConversionOptions& options,
                                             const std::function<juce::String (Resampler)>& resamplerWords,
                                             const std::function<juce::String (MonoSource)>& monoWords,
                                             const std::function<juce::String (Dither)>& ditherWords)
    {
        // The defaults in the struct are the reference, so changing one there also changes which
        // choices are put into words here.
        const ConversionOptions standard;
        juce::StringArray parts;

        if (options.resampler != standard.resampler)
            parts.add (resamplerWords (options.resampler));

        if (options.mono != standard.mono)
            parts.add (monoWords (options.mono));

        if (options.dither != standard.dither)
            parts.add (ditherWords (options.dither));

        return parts.joinIntoString (", ");
    }

    // A missing key reads as an empty string, which is no choice's name, so it ends at the
    // fallback just as an unknown word does.
    template <typename Choice>
    Choice restoreChoice (const juce::PropertySet& settings, const char* key, Choice fallback)
    {
        return choiceNamed<Choice> (settings.getValue (key)).value_or (fallback);
    }
}

bool ConversionOptions::isStandard() const noexcept
{
    // The seed is cleared first because operator== compares it: standard choices with seed 5 would
    // otherwise count as changed.
    return withDitherSeed (0) == ConversionOptions();
}

ConversionOptions ConversionOptions::withDitherSeed (juce::uint32 seed) const
{
    auto options = *this;
    options.ditherSeed = seed;
    return options;
}

// The seed counts here, so options that differ in nothing else are unequal. Use isStandard to ask
// about the user's choices alone.
bool ConversionOptions::operator== (const ConversionOptions& other) const noexcept
{
    return resampler == other.resampler && mono == other.mono && dither == other.dither && ditherSeed == other.ditherSeed;
}

// Settings files keep these words and they are matched exactly, so renaming one sends a stored
// choice back to its default. The empty string after the switch is reached only by a value outside
// the enum.
juce::String nameOf (Resampler resampler)
{
    switch (resampler)
    {
        case Resampler::standard:       return "standard";
        case Resampler::highQuality:    return "high-quality";
    }

    return {};
}

juce::String nameOf (MonoSource mono)
{
    switch (mono)
    {
        case MonoSource::first:     return "first";
        case MonoSource::mix:       return "mix";
        case MonoSource::left:      return "left";
        case MonoSource::right:     return "right";
    }

    return {};
}

juce::String nameOf (Dither dither)
{
    switch (dither)
    {
        case Dither::none:  return "none";
        case Dither::tpdf:  return "tpdf";
    }

    return {};
}

// choiceNamed searches this list alone: a value added to the enum and to nameOf but not here can
// be stored, yet not restored. The list is built on the first call and lives on, so the reference
// stays valid.
template <>
const std::vector<Resampler>& allChoices()
{
    static const std::vector<Resampler> choices { Resampler::standard, Resampler::highQuality };
    return choices;
}

template <>
const std::vector<MonoSource>& allChoices()
{
    static const std::vector<MonoSource> choices { MonoSource::first, MonoSource::mix, MonoSource::left, MonoSource::right };
    return choices;
}

template <>
const std::vector<Dither>& allChoices()
{
    static const std::vector<Dither> choices { Dither::none, Dither::tpdf };
    return choices;
}

juce::String describeNonStandardChoices (const ConversionOptions& options)
{
    return wordsForNonStandardChoices (options, [] (Resampler r) { return nameOf (r) + " resampling"; },
                                       [] (MonoSource m) { return "mono from " + nameOf (m); },
                                       [] (Dither d) { return nameOf (d) + " dither"; });
}

juce::String abbreviateNonStandardChoices (const ConversionOptions& options)
{
    // The resampler's value is ignored because highQuality is the only one that is not standard; a
    // third would need letters of its own.
    return wordsForNonStandardChoices (options, [] (Resampler) { return juce::String ("HQ"); },
                                       [] (MonoSource m) { return "mono " + nameOf (m); },
                                       [] (Dither d) { return nameOf (d).toUpperCase(); });
}

// The seed is not stored, so restored options come back with seed 0.
void storeConversionOptions (juce::PropertySet& settings, const ConversionOptions& options)
{
    settings.setValue (resamplerKey, nameOf (options.resampler));
    settings.setValue (monoKey, nameOf (options.mono));
    settings.setValue (ditherKey, nameOf (options.dither));
}

ConversionOptions restoreConversionOptions (const juce::PropertySet& settings)
{
    // Each choice falls back by itself: with an unknown word under "mono" and "tpdf" under
    // "dither", the result is MonoSource::first with Dither::tpdf.
    ConversionOptions options;
    options.resampler = restoreChoice (settings, resamplerKey, options.resampler);
    options.mono = restoreChoice (settings, monoKey, options.mono);
    options.dither = restoreChoice (settings, ditherKey, options.dither);
    return options;
}

} // namespace Vesk
