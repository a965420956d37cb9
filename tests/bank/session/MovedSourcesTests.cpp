/*
 * Tests the links between a saved session and its audio files, using real files in a temporary
 * folder. A bank is written as a session, sources are moved, renamed or deleted, and locateSources
 * then records in the session's channels where the sources are now. The order matters: readSession
 * yields the stored entries, locateSources fills in the files, and only then can samples be loaded
 * for bankOf to rebuild the bank. Some tests save once more, to check what the located session
 * writes back.
 */
#include "bank/card/BankExport.h"
#include "bank/session/MovedSources.h"

#include "SessionTestSources.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using namespace SessionTestSources;
using TestFixtures::ScopedTempFolder;
using Vesk::Session;
using Vesk::SourceLocation;
using Options = Vesk::ConversionOptions;

namespace
{
    /** The JSON of a var, to compare trees by value (vars compare objects by identity). */
    juce::String jsonOf (const juce::var& value)
    {
        return juce::JSON::toString (value, true);
    }

    juce::var slotEntryOf (const juce::File& sessionFile, int channel)
    {
        // Parsed as plain JSON and not through readSession, so the tests see properties that the
        // session itself may not interpret.
        const auto json = juce::JSON::parse (sessionFile);

        for (const auto& entry : *json["slots"].getArray())
            if ((int) entry["channel"] == channel)
                return entry;

        // ADD_FAILURE marks the test as failed but does not stop it, so a void var still has to be
        // returned.
        ADD_FAILURE() << "no entry for channel " << channel;
        return {};
    }
}

// GoogleTest builds a new fixture for each test, so sources moved or deleted by one test are
// written afresh for the next.
class SessionSources : public testing::Test
{
protected:
    // Members are initialised in the order they are declared, and the paths below derive from temp
    // or project, so temp has to stay first. It is also destroyed last.
    ScopedTempFolder temp;
    juce::File project = temp.getChildFile (utf8 ("projects/Drum kit ü"));
    juce::File sessionFile = project.getChildFile ("drums.tolva");
    juce::File kick = writeSource (project.getChildFile (utf8 ("kicks/kick 1 ñ.wav")), 1);
    juce::File snare = writeSource (project.getChildFile ("snare.wav"), 2);
    // Lies outside project, unlike kick and snare, so moving the project folder leaves it behind.
    juce::File hat = writeSource (temp.getChildFile ("shared/hat.wav"), 3);

    /** Saves a session of kick, snare and hat in channels 1, 2 and 4, and reads it back. */
    Session saveAndRead()
    {
        Vesk::Bank bank;
        bank.channel (1) = { load (kick), "Kick" };
        bank.channel (2) = { load (snare), "snare" };
        bank.channel (4) = { load (hat), "hat", allEdits() };
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function returning a Session.
        EXPECT_TRUE (Vesk::writeSession (Vesk::sessionOf (bank, {}, {}), sessionFile).wasOk());
        return Vesk::readSession (sessionFile).session.value();
    }
};

TEST_F (SessionSources, AreFoundAtTheirPathsRelativeToTheSessionOrAtTheirAbsolutePaths)
{
    auto session = saveAndRead();
    // Paths are stored relative to the session file's folder. From projects/Drum kit ü, two steps
    // up lead to temp, hence ../../shared/hat.wav for the hat.
    EXPECT_EQ (session.channel (1).source->path, utf8 ("kicks/kick 1 ñ.wav"));
    EXPECT_EQ (session.channel (4).source->path, "../../shared/hat.wav");

    const auto result = Vesk::locateSources (session, sessionFile);
    EXPECT_FALSE (result.changed);
    EXPECT_TRUE (result.missingChannels.isEmpty());

    for (const auto& [channel, file] : { std::pair { 1, kick }, { 2, snare }, { 4, hat } })
    {
        EXPECT_EQ (session.channel (channel).file, file);
        EXPECT_EQ (session.channel (channel).location, SourceLocation::atPath);
    }

    // Channel 3 was saved without a source, and that state is kept apart from missing, which means
    // a search that failed.
    EXPECT_EQ (session.channel (3).location, SourceLocation::notLooked);
}

TEST_F (SessionSources, MovedTogetherWithTheSessionKeepEveryLink)
{
    // The returned session is dropped, as this test needs the file on disk and reads it again from
    // its new place.
    saveAndRead();
    const auto movedProject = temp.getChildFile (utf8 ("elsewhere/deeper/Kit ß"));
    // Only the parent is created; the move itself brings movedProject into being.
    ASSERT_TRUE (movedProject.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (project.moveFileTo (movedProject));

    const auto movedSession = movedProject.getChildFile ("drums.tolva");
    auto session = Vesk::readSession (movedSession).session.value();
    const auto result = Vesk::locateSources (session, movedSession);

    // The hat's ../../shared/hat.wav now leads to elsewhere/shared, which does not exist, so its
    // absolute path is used instead. That fallback does not count as a change.
    EXPECT_FALSE (result.changed);
    EXPECT_EQ (session.channel (1).file, movedProject.getChildFile (utf8 ("kicks/kick 1 ñ.wav")));
    EXPECT_EQ (session.channel (1).location, SourceLocation::atPath);
    EXPECT_EQ (session.channel (2).file, movedProject.getChildFile ("snare.wav"));
    EXPECT_EQ (session.channel (4).file, hat) << "a source outside the project stays found at its absolute path";
    EXPECT_EQ (session.channel (4).location, SourceLocation::atAbsolute);
}

TEST_F (SessionSources, ThatMovedAreFoundByNameAndThenByContent)
{
    // Read before the files move, so the session still holds the old paths.
    auto session = saveAndRead();
    // The new name matches nothing stored, so only the content can identify the kick. The snare
    // below keeps its name and changes folder instead.
    const auto renamedKick = project.getChildFile (utf8 ("kicks/Kick – final.wav"));
    const auto movedSnare = project.getChildFile ("old/takes/snare.wav");
    ASSERT_TRUE (kick.moveFileTo (renamedKick));
    ASSERT_TRUE (movedSnare.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (snare.moveFileTo (movedSnare));

    // Another sample of the hat's name is no hat; the real one sits in the session's parent.
    writeSource (project.getChildFile ("hat.wav"), 99);
    const auto movedHat = project.getParentDirectory().getChildFile ("hats/hat.wav");
    ASSERT_TRUE (movedHat.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (hat.moveFileTo (movedHat));

    const auto result = Vesk::locateSources (session, sessionFile);
    EXPECT_TRUE (result.changed);
    EXPECT_TRUE (result.missingChannels.isEmpty());
    EXPECT_EQ (session.channel (1).file, renamedKick) << "renamed in place: found by its fingerprint";
    EXPECT_EQ (session.channel (2).file, movedSnare);
    EXPECT_EQ (session.channel (4).file, movedHat);

    for (const auto channel : { 1, 2, 4 })
        EXPECT_EQ (session.channel (channel).location, SourceLocation::elsewhere);

    ASSERT_TRUE (Vesk::writeSession (session, sessionFile).wasOk());
    auto saved = Vesk::readSession (sessionFile).session.value();
    EXPECT_EQ (saved.channel (1).source->path, utf8 ("kicks/Kick – final.wav")) << "saving again records where it is";
    // A second search that reports no change shows that the save replaced the old paths with the
    // found ones.
    EXPECT_FALSE (Vesk::locateSources (saved, sessionFile).changed);
}

TEST_F (SessionSources, BeyondTheSearchBoundsAreMissing)
{
    auto session = saveAndRead();
    auto deep = project;

    // The <= makes maxDepth + 1 nested folders, d0 up to d followed by maxDepth, which puts the
    // snare just past the bound.
    for (int level = 0; level <= Vesk::SourceSearch::maxDepth; ++level)
        deep = deep.getChildFile ("d" + juce::String (level));

    ASSERT_TRUE (deep.createDirectory().wasOk());
    ASSERT_TRUE (snare.moveFileTo (deep.getChildFile ("snare.wav")));
    // Shallow enough to be reached, and with the same content as the snare, but in a folder whose
    // name starts with a dot. The channel must stay missing despite this copy.
    const auto hidden = project.getChildFile (".trash/snare copy.wav");
    ASSERT_TRUE (hidden.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (deep.getChildFile ("snare.wav").copyFileTo (hidden));

    const auto result = Vesk::locateSources (session, sessionFile);
    EXPECT_EQ (result.missingChannels, juce::Array<int> { 2 });
    EXPECT_EQ (session.channel (2).location, SourceLocation::missing);
}

TEST_F (SessionSources, AMissingSourceKeepsItsEntryAsItWasWhenSavedAgain)
{
    saveAndRead();

    // What another tool, or a later version, added to the entry is kept too.
    auto json = juce::JSON::parse (sessionFile);
    // A var refers to its object by reference, so setting the property here changes json itself.
    // Index 1 is the entry of channel 2.
    json["slots"][1].getDynamicObject()->setProperty ("rating", 4);
    ASSERT_TRUE (sessionFile.replaceWithText (juce::JSON::toString (json)));
    const auto entryBefore = slotEntryOf (sessionFile, 2);

    ASSERT_TRUE (snare.deleteFile());
    auto session = Vesk::readSession (sessionFile).session.value();
    const auto result = Vesk::locateSources (session, sessionFile);
    EXPECT_EQ (result.missingChannels, juce::Array<int> { 2 });
    // A source that is not found leaves changed false; it shows up in missingChannels alone.
    EXPECT_FALSE (result.changed);

    // An edit to another channel proves that the save really rewrites the file while the entry of
    // channel 2 stays the same.
    session.channel (1).name = "Boom";
    ASSERT_TRUE (Vesk::writeSession (session, sessionFile).wasOk());
    EXPECT_EQ (jsonOf (slotEntryOf (sessionFile, 2)), jsonOf (entryBefore));
    EXPECT_EQ ((int) slotEntryOf (sessionFile, 2)["rating"], 4);
    EXPECT_EQ (slotEntryOf (sessionFile, 1)["name"].toString(), "Boom");

    // The same number as in the fixture restores the same sample at the old path, so the preserved
    // entry must still lead to it.
    writeSource (snare, 2);
    auto again = Vesk::readSession (sessionFile).session.value();
    EXPECT_TRUE (Vesk::locateSources (again, sessionFile).missingChannels.isEmpty()) << "the source came back";
    EXPECT_EQ (again.channel (2).file, snare);
}

TEST_F (SessionSources, ABankMadeFromASessionExportsAsTheBankItWasSavedFrom)
{
    Vesk::Bank bank;
    bank.numberText = "12";
    bank.name = utf8 ("Kit ü");
    bank.channel (1) = { load (kick), "Kick", allEdits() };
    bank.channel (4) = { load (hat), "hat" };
    // A name without a sample, to check that an empty channel's name survives the round trip.
    bank.channel (6).name = "Spare";
    Options options;
    options.resampler = Options::Resampler::highQuality;

    ASSERT_TRUE (Vesk::writeSession (Vesk::sessionOf (bank, options, {}), sessionFile).wasOk());
    auto session = Vesk::readSession (sessionFile).session.value();
    ASSERT_TRUE (Vesk::locateSources (session, sessionFile).missingChannels.isEmpty());

    // Index 0 belongs to channel 1. Channels without a file keep a null pointer, which line up
    // with the channels that had no sample in bank.
    std::array<std::shared_ptr<const Vesk::LoadedSample>, 8> samples;

    for (size_t i = 0; i < samples.size(); ++i)
        if (session.slots[i].file != juce::File())
            samples[i] = load (session.slots[i].file);

    const auto reopened = Vesk::bankOf (session, samples);
    EXPECT_EQ (session.conversion, options);
    EXPECT_EQ (reopened.numberText, bank.numberText);
    EXPECT_EQ (reopened.name, bank.name);

    for (int c = 1; c <= 8; ++c)
    {
        EXPECT_EQ (reopened.channel (c).name, bank.channel (c).name);
        EXPECT_EQ (reopened.channel (c).edits, bank.channel (c).edits);
        // The samples were loaded anew, so the pointers differ and only their presence is
        // compared. The exported folders below compare what the banks produce.
        EXPECT_EQ (reopened.channel (c).sample != nullptr, bank.channel (c).sample != nullptr);
    }

    const auto before = temp.getChildFile ("before"), after = temp.getChildFile ("after");
    ASSERT_TRUE (Vesk::exportBank (bank, before, {}, options).wasOk());
    // Uses the conversion read back from the session, so the equal exports also depend on the
    // options having been stored.
    ASSERT_TRUE (Vesk::exportBank (reopened, after, {}, session.conversion).wasOk());
    EXPECT_TRUE (TestFixtures::snapshot (before) == TestFixtures::snapshot (after));
}
