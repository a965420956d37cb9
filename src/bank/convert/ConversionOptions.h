#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace Vesk
{

/** How a sample is converted into the module's format. The defaults are the
    module's standard conversion, which every bank has always been made with;
    each other choice is used only where the user made it. */
struct ConversionOptions
{
    enum class Resampler
    {
        standard,       ///< Lagrange interpolation, as the module's files have always been made
        highQuality     ///< libsoxr's band-limited "very high quality" resampler
    };

    enum class MonoSource
    {
        first,          ///< the first channel, normalised as loading measured the sample
        mix,            ///< the mean of all channels
        left,           ///< the first channel, normalised on its own peak
        right           ///< the second channel; the only one of a mono source
    };

    enum class Dither
    {
        none,
        tpdf            ///< triangular noise of ±1 LSB before the 16-bit quantisation
    };

    Resampler resampler = Resampler::standard;
    MonoSource mono = MonoSource::first;
    Dither dither = Dither::none;

    /** Not a user's choice: picks the dither's noise sequence, so that the same
        sample converted with the same seed gives the same bytes. */
    juce::uint32 ditherSeed = 0;

    /** True when every choice is the module's standard one (the seed aside). */
    bool isStandard() const noexcept;

    /** The same choices, with the dither's noise sequence picked by seed. */
    ConversionOptions withDitherSeed (juce::uint32 seed) const;

    bool operator== (const ConversionOptions&) const noexcept;
    bool operator!= (const ConversionOptions& other) const noexcept     { return ! operator== (other); }
};

/** The names that the user sees in the menu and types on the command line,
    and that the settings file keeps: "standard", "high-quality"; "first",
    "mix", "left", "right"; "none", "tpdf". */
juce::String nameOf (ConversionOptions::Resampler);
juce::String nameOf (ConversionOptions::MonoSource);
juce::String nameOf (ConversionOptions::Dither);

/** Every value of a choice, in the order the menu lists them, the default first. */
template <typename Choice>
const std::vector<Choice>& allChoices();

template <> const std::vector<ConversionOptions::Resampler>& allChoices();
template <> const std::vector<ConversionOptions::MonoSource>& allChoices();
template <> const std::vector<ConversionOptions::Dither>& allChoices();

/** The value of a choice with this name (exactly as nameOf gives it), or none. */
template <typename Choice>
std::optional<Choice> choiceNamed (const juce::String& name)
{
    for (const auto choice : allChoices<Choice>())
        if (nameOf (choice) == name)
            return choice;

    return {};
}

/** The choices that differ from the standard conversion, in plain words, e.g.
    "high-quality resampling, mono from mix, tpdf dither"; empty when none do. */
juce::String describeNonStandardChoices (const ConversionOptions&);

/** The same in as few letters as will still be understood, for a line with
    little room, e.g. "HQ, mono mix, TPDF"; empty when no choice differs. */
juce::String abbreviateNonStandardChoices (const ConversionOptions&);

/** Keeps the choices in a settings file under their names. */
void storeConversionOptions (juce::PropertySet& settings, const ConversionOptions&);

/** The choices that a settings file keeps; a choice that is missing or that
    this version does not know stays at its default. */
ConversionOptions restoreConversionOptions (const juce::PropertySet& settings);

} // namespace Vesk
