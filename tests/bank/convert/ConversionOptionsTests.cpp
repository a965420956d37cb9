/*
 * Pins the texts and defaults of the conversion choices: the names used for lookup and in
 * settings, the long and short descriptions of what differs from the standard, and what restoring
 * does with values it can't use. The tests build option sets with makeOptions and compare whole
 * strings, so a changed name, separator or order shows up as a failure. Stored settings go through
 * the same names, which ties the name test to the settings tests.
 */
#include "bank/convert/ConversionOptions.h"

#include <gtest/gtest.h>

using Options = Vesk::ConversionOptions;
using Resampler = Options::Resampler;
using Mono = Options::MonoSource;
using Dither = Options::Dither;

namespace
{
    // Sets the three choices and leaves the dither seed at its default.
    Options makeOptions (Resampler resampler, Mono mono, Dither dither)
    {
        Options options;
        options.resampler = resampler;
        options.mono = mono;
        options.dither = dither;
        return options;
    }

    // Joins the names in the order allChoices gives them, and on the way looks each name up again.
    // A caller's string comparison therefore also fails when a choice is added, dropped or
    // reordered.
    template <typename Choice>
    juce::String namesOfAll()
    {
        juce::StringArray names;

        for (const auto choice : Vesk::allChoices<Choice>())
        {
            names.add (Vesk::nameOf (choice));
            // The lookup returns an optional, and an empty one never equals a choice, so an
            // unknown name fails here without being dereferenced.
            EXPECT_EQ (Vesk::choiceNamed<Choice> (Vesk::nameOf (choice)), choice) << Vesk::nameOf (choice);
        }

        return names.joinIntoString (" ");
    }
}

TEST (ConversionOptions, NamesGoBothWaysAndOnlyExactNamesAreKnown)
{
    EXPECT_EQ (namesOfAll<Resampler>(), "standard high-quality");
    EXPECT_EQ (namesOfAll<Mono>(), "first mix left right");
    EXPECT_EQ (namesOfAll<Dither>(), "none tpdf");

    // Near misses: wrong case, a space for the hyphen, an abbreviation, a leading space. Lookup
    // must neither trim nor fold case.
    for (const auto* unknown : { "", "High-Quality", "high quality", "hq", " mix", "TPDF" })
    {
        SCOPED_TRACE (unknown);
        EXPECT_FALSE (Vesk::choiceNamed<Resampler> (unknown).has_value());
        EXPECT_FALSE (Vesk::choiceNamed<Mono> (unknown).has_value());
        EXPECT_FALSE (Vesk::choiceNamed<Dither> (unknown).has_value());
    }
}

TEST (ConversionOptions, SaysWhatDiffersFromTheStandardConversion)
{
    struct Case { Options options; const char* description; const char* abbreviation; };
    // The second row changes nothing but the dither seed, which must not count as a departure from
    // the standard. The last row fixes the order of the parts: resampling, mono, dither.
    const Case cases[] = {
        { {},                                                               "", "" },
        { Options().withDitherSeed (7),                                     "", "" },
        { makeOptions (Resampler::highQuality, Mono::first, Dither::none), "high-quality resampling", "HQ" },
        { makeOptions (Resampler::standard, Mono::right, Dither::none),    "mono from right", "mono right" },
        { makeOptions (Resampler::standard, Mono::first, Dither::tpdf),    "tpdf dither", "TPDF" },
        { makeOptions (Resampler::highQuality, Mono::mix, Dither::tpdf),   "high-quality resampling, mono from mix, tpdf dither", "HQ, mono mix, TPDF" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Vesk::describeNonStandardChoices (c.options), c.description);
        EXPECT_EQ (Vesk::abbreviateNonStandardChoices (c.options), c.abbreviation);
        EXPECT_EQ (c.options.isStandard(), juce::String (c.description).isEmpty()) << c.description;
    }
}

TEST (ConversionOptions, SettingsKeepTheChoicesByName)
{
    for (const auto& options : { Options(),
                                 makeOptions (Resampler::highQuality, Mono::mix, Dither::tpdf),
                                 makeOptions (Resampler::standard, Mono::right, Dither::none) })
    {
        juce::PropertySet settings;
        Vesk::storeConversionOptions (settings, options);
        EXPECT_EQ (Vesk::restoreConversionOptions (settings), options) << settings.getAllProperties().getDescription();
    }

    juce::PropertySet settings;
    Vesk::storeConversionOptions (settings, makeOptions (Resampler::highQuality, Mono::left, Dither::tpdf));
    // Literal keys and values, because a round trip alone would still pass if both sides changed
    // together, while settings already stored would then fall back to defaults.
    EXPECT_EQ (settings.getValue ("resampler"), "high-quality");
    EXPECT_EQ (settings.getValue ("mono"), "left");
    EXPECT_EQ (settings.getValue ("dither"), "tpdf");
}

TEST (ConversionOptions, AMissingOrUnknownSettingFallsBackToItsDefaultAlone)
{
    juce::PropertySet empty;
    EXPECT_EQ (Vesk::restoreConversionOptions (empty), Options());

    juce::PropertySet settings;
    settings.setValue ("resampler", "sinc-best");
    settings.setValue ("mono", "right");
    // Known but for its case, so dither falls back to none, as the unknown resampler does to
    // standard; the valid mono choice between them must survive.
    settings.setValue ("dither", "TPDF");
    EXPECT_EQ (Vesk::restoreConversionOptions (settings), makeOptions (Resampler::standard, Mono::right, Dither::none));
}
