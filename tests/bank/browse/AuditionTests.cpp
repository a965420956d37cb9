/*
 * Compares the file written for listening to a source with the file that exporting the same source
 * puts on a card, byte for byte and under several conversion options. A second test checks the
 * reasons given for files that cannot be played. The export side goes the whole way through
 * loading, a bank slot and the card's folders.
 */
#include "bank/browse/Audition.h"
#include "bank/card/BankExport.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Options = Vesk::ConversionOptions;

namespace
{
    /** The export's file of the source loaded into slot 1, which seeds the dither with 1. */
    juce::MemoryBlock exportedBytes (const juce::File& source, const Options& options, const juce::File& card)
    {
        Vesk::Bank bank;
        const auto loaded = Vesk::loadSample (source);
        EXPECT_TRUE (loaded.wasOk());
        bank.channel (1).sample = loaded.sample;
        bank.channel (1).name = "one";
        EXPECT_TRUE (Vesk::exportBank (bank, card, {}, options).wasOk());
        // The path follows from the bank, the slot number and the name set above.
        return TestFixtures::bytesOf (card.getChildFile ("Bank 1/1/one.wav"));
    }

    Options optionsWith (Options::MonoSource mono, Options::Resampler resampler, Options::Dither dither)
    {
        Options options;
        options.mono = mono;
        options.resampler = resampler;
        options.dither = dither;
        // Has to match the seed of slot 1, or the dithered case would differ in its noise.
        options.ditherSeed = 1;
        return options;
    }
}

TEST (Audition, PlaysWhatTheExportWrites)
{
    ScopedTempFolder temp;
    const auto source = temp.getChildFile ("stereo 96k.wav");
    auto audio = TestFixtures::makeNoise (2, 30000, 0.3f);
    // Halves the second channel, so taking the wrong channel or mix changes the bytes.
    audio.applyGain (1, 0, audio.getNumSamples(), 0.5f);
    TestFixtures::writeWav (source, audio, 96000.0, 24);

    using M = Options::MonoSource;
    using R = Options::Resampler;
    using D = Options::Dither;

    for (const auto& options : { Options(), optionsWith (M::mix, R::highQuality, D::none),
                                 optionsWith (M::right, R::standard, D::tpdf) })
    {
        // Each option set gets a card folder of its own, while audition.wav is replaced on every
        // round.
        const auto card = temp.getChildFile ("card " + juce::String (options.isStandard() ? "standard" : options.mono == M::mix ? "mix" : "right"));
        const auto audition = temp.getChildFile ("audition.wav");

        const auto result = Vesk::writeAudition (source, audition, options);

        ASSERT_TRUE (result.written);
        EXPECT_EQ (TestFixtures::bytesOf (audition), exportedBytes (source, options, card));
    }
}

TEST (Audition, SaysWhyAFileCannotBePlayed)
{
    ScopedTempFolder temp;
    const auto text = temp.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    const auto target = temp.getChildFile ("audition.wav");

    const auto refused = Vesk::writeAudition (text, target, {});
    EXPECT_EQ (refused.refusal, Vesk::LoadFailure::Reason::notAudio);
    EXPECT_FALSE (refused.written);

    // This file is never created, so the reason must be a failed open and not unreadable contents.
    const auto missing = Vesk::writeAudition (temp.getChildFile ("gone.wav"), target, {});
    EXPECT_EQ (missing.refusal, Vesk::LoadFailure::Reason::cannotOpen);
}
