/*
 * Saves banks as session files, has the program export or describe them, and compares the result
 * with a direct export by the core or with the values put in. The fixture writes three sources in
 * two folders, and the session file lies beside two of them, so that both plain and
 * parent-relative paths occur. One test goes from the core's bank to a session and on to an
 * export, another from command line options to a session and back to an export. The rest remove or
 * move sources, or give a session that must be refused, and check that nothing is written.
 */
#include "bank/card/BankExport.h"
#include "bank/session/Session.h"

#include "InProcessTolva.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

// tolva's session options, run in-process: what they write compared with the core's export of the same bank.

using InProcessTolva::tolva;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;
using Options = Vesk::ConversionOptions;

namespace
{
    // The String constructor that takes a plain char pointer is meant for ASCII, so texts with
    // letters such as ü must come through fromUTF8.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    class TolvaSession : public testing::Test
    {
    protected:
        // This has to stay the first member: members are initialised in the order they are
        // declared, and the ones below write their files into this folder.
        ScopedTempFolder temp;
        juce::File kick = writeSource (utf8 ("kits/Kick ü 1.wav"), 2, 1);
        juce::File snare = writeSource ("kits/snare take.wav", 1, 2);
        juce::File hat = writeSource (utf8 ("shared/hât.wav"), 2, 3);
        // The file sits in kits, next to kick and snare, while hat lies in shared. Its stored path
        // therefore has to climb out with "../".
        juce::File sessionFile = temp.getChildFile (utf8 ("kits/Kit ß.tolva"));

        // Writes 6000 frames at 48000 Hz in 24 bits, so an export has both the rate and the depth
        // to convert. The differing seeds keep the sources apart when files are compared byte by
        // byte.
        juce::File writeSource (const juce::String& path, int numChannels, int seed)
        {
            const auto file = temp.getChildFile (path);
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            TestFixtures::writeWav (file, TestFixtures::makeNoise (numChannels, 6000, 0.4f, seed), 48000.0, 24);
            return file;
        }

        static std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file)
        {
            auto loaded = Vesk::loadSample (file);
            EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName();
            return loaded.sample;
        }

        /** A bank using every kind of slot: edited, renamed, plain and empty with a name of its own. */
        Vesk::Bank drums() const
        {
            Vesk::Bank bank;
            bank.numberText = "12";
            bank.name = utf8 ("Kit ß");

            // The region of 4500 frames lies inside the 6000 of the source, and at 48000 Hz the
            // fade of 20 ms covers its last 960 frames.
            Vesk::SampleEdits edits;
            edits.startFrame = 500;
            edits.endFrame = 5000;
            edits.fadeOutMs = 20.0;
            edits.gainDb = -2.5;
            edits.reverse = true;

            bank.channel (1) = { load (kick), utf8 ("Bum ü"), edits };
            bank.channel (3) = { load (snare), "snare" };
            bank.channel (4).name = "Spare";
            bank.channel (8) = { load (hat), utf8 ("hât") };
            return bank;
        }

        // The expected folder gets a new name on each call, so nothing from an earlier comparison
        // can hide a difference. The path lists come first because a mismatch there prints
        // readable names, while the snapshot comparison just says true or false.
        void expectCoresExport (const juce::File& written, const Vesk::Bank& bank, const Options& options)
        {
            const auto expected = temp.getChildFile ("core export").getNonexistentSibling();
            ASSERT_TRUE (Vesk::exportBank (bank, expected, {}, options).wasOk());
            EXPECT_EQ (TestFixtures::relativePaths (written), TestFixtures::relativePaths (expected));
            EXPECT_TRUE (snapshot (written) == snapshot (expected));
        }
    };
}

TEST_F (TolvaSession, ExportOfASessionWritesWhatTheCoreWritesOfTheSameBank)
{
    for (const auto resampler : Vesk::allChoices<Options::Resampler>())
        for (const auto mono : Vesk::allChoices<Options::MonoSource>())
        {
            // The command below is given no conversion options, so the ones chosen here can reach
            // the export through the session file alone.
            Options options;
            options.resampler = resampler;
            options.mono = mono;
            // Dither is tied to the mono choice instead of having a loop of its own: mix runs with
            // tpdf, the other choices with none.
            options.dither = mono == Options::MonoSource::mix ? Options::Dither::tpdf : Options::Dither::none;
            SCOPED_TRACE (Vesk::describeNonStandardChoices (options));

            const auto bank = drums();
            ASSERT_TRUE (Vesk::writeSession (Vesk::sessionOf (bank, options, {}), sessionFile).wasOk());

            // A new card folder for each combination keeps the files of the previous one out of
            // the comparison.
            const auto card = temp.getChildFile ("card").getNonexistentSibling();
            const auto run = tolva ({ "export", "--session", sessionFile.getFullPathName(), "--out", card.getFullPathName() });
            ASSERT_EQ (run.status, 0) << run.err;
            EXPECT_EQ (run.err, "");
            EXPECT_TRUE (card.getChildFile ("Bank 12/4").exists() == false) << "an empty slot writes no folder";
            expectCoresExport (card, bank, options);
        }
}

TEST_F (TolvaSession, ASavedSessionExportsTheSameBankAgain)
{
    const auto first = temp.getChildFile ("first"), again = temp.getChildFile ("again");
    // The dash leaves channel 2 empty, so hat lands in channel 3, the one that --sample-name
    // renames. The edit and conversion options are not the defaults, so the second export matches
    // the first if the session has kept them.
    const auto run = tolva ({ "export", "--out", first.getFullPathName(), "--number", "7", "--name", "Toms",
                              "--sample-name", "3=Hat", "--gain", "-2", "--reverse", "--fade-in", "3",
                              "--resampler", "high-quality", "--mono", "right", "--dither", "tpdf",
                              kick.getFullPathName(), "-", hat.getFullPathName(),
                              "--save-session", sessionFile.getFullPathName() });
    ASSERT_EQ (run.status, 0) << run.err;

    const auto saved = Vesk::readSession (sessionFile);
    ASSERT_TRUE (saved.wasOk()) << saved.failure;
    EXPECT_EQ (saved.session->numberText, "7");
    // Where a name came from is kept along with the session: channel 1 took its name from the
    // file, channel 3 was named by the option.
    EXPECT_EQ (saved.session->channel (1).nameFrom, Vesk::NameSource::file);
    EXPECT_EQ (saved.session->channel (2).source, std::nullopt);
    EXPECT_EQ (saved.session->channel (3).nameFrom, Vesk::NameSource::user);
    // The path is stored relative to the folder of the session file, kits, and not to the current
    // folder.
    EXPECT_EQ (saved.session->channel (3).source->path, utf8 ("../shared/hât.wav"));
    EXPECT_TRUE (saved.session->channel (3).edits.reverse);
    EXPECT_EQ (saved.session->conversion.mono, Options::MonoSource::right);

    // Nothing but the session and a new folder is given here; number, name, edits and conversion
    // must come back from the file.
    const auto reexport = tolva ({ "export", "--session", sessionFile.getFullPathName(), "--out", again.getFullPathName() });
    ASSERT_EQ (reexport.status, 0) << reexport.err;
    EXPECT_EQ (TestFixtures::relativePaths (again), TestFixtures::relativePaths (first));
    EXPECT_TRUE (snapshot (again) == snapshot (first));
}

TEST_F (TolvaSession, AMissingSourceExportsNothingAndNamesItsChannel)
{
    ASSERT_TRUE (Vesk::writeSession (Vesk::sessionOf (drums(), {}, {}), sessionFile).wasOk());
    ASSERT_TRUE (snare.deleteFile());
    const auto card = temp.getChildFile ("card");
    // The folder is made beforehand so that the check below can show that it stayed empty.
    ASSERT_TRUE (card.createDirectory().wasOk());
    const auto sessionBefore = sessionFile.loadFileAsString();

    // The session is both read and named as the file to save to. A failed export must leave it
    // with its old text.
    const auto run = tolva ({ "export", "--session", sessionFile.getFullPathName(), "--out", card.getFullPathName(),
                              "--save-session", sessionFile.getFullPathName() });
    EXPECT_EQ (run.status, 1);
    // The number in the message is the channel: snare sits in channel 3 of the bank from drums().
    EXPECT_EQ (run.err, "tolva: Export fail. Missing sample 3\n");
    EXPECT_TRUE (TestFixtures::relativePaths (card).isEmpty());
    EXPECT_EQ (sessionFile.loadFileAsString(), sessionBefore);
}

TEST_F (TolvaSession, ARefusedSessionOrOptionsItAlreadySaysAreUsageErrors)
{
    ASSERT_TRUE (sessionFile.replaceWithText (R"({ "format": "tolva-session", "version": 9 })"));
    const auto path = sessionFile.getFullPathName();

    // The first two cases fail on the version of the session. The others name a clash of options
    // although they are given the same unreadable session, which shows that options are judged
    // before the file is read.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        { { "export", "--session", path }, "tolva: Open fail. " + path + ": of session version 9; this tolva reads version 1 and older\n" },
        { { "info", "--session", path }, "tolva: Open fail. " + path + ": of session version 9; this tolva reads version 1 and older\n" },
        { { "export", "--session", path, "--number", "3" }, "tolva: --session takes the bank from its file: --number cannot be given with it\n" },
        { { "export", "--session", path, kick.getFullPathName() }, "tolva: --session takes the bank from its file, not from FILE arguments\n" },
        { { "export", "--batch", temp.folder.getFullPathName(), "--out", "x", "--save-session", path },
          "tolva: --save-session keeps one bank, not a batch\n" },
        { { "info", "--session", path, kick.getFullPathName() },
          "tolva: --session shows the session's slots: it takes no FILE and no --trim-silence\n" },
    };

    for (const auto& [arguments, message] : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        // The snapshot covers the whole scratch folder, sources and session included, and is taken
        // anew for each case.
        const auto before = snapshot (temp.folder);
        const auto run = tolva (arguments);
        EXPECT_EQ (run.status, 2);
        EXPECT_TRUE (run.err.startsWith (message)) << run.err;
        EXPECT_TRUE (snapshot (temp.folder) == before);
    }
}

TEST_F (TolvaSession, InfoShowsEachSlotAndWhereItsSourceWasFound)
{
    ASSERT_TRUE (Vesk::writeSession (Vesk::sessionOf (drums(), {}, {}), sessionFile).wasOk());
    // The three sources end up in three states: kick is renamed within its folder, snare is gone
    // and hat is untouched.
    const auto renamedKick = kick.getSiblingFile ("kick final.wav");
    ASSERT_TRUE (kick.moveFileTo (renamedKick));
    ASSERT_TRUE (snare.deleteFile());

    const auto text = tolva ({ "info", "--session", sessionFile.getFullPathName() });
    EXPECT_EQ (text.status, 1) << "a source is missing";
    const auto lines = juce::StringArray::fromLines (text.out);
    EXPECT_TRUE (lines.contains (utf8 ("Bank           : '12' 'Kit ß'"))) << text.out;
    EXPECT_TRUE (lines.contains ("Found          : moved to '" + renamedKick.getFullPathName() + "'")) << text.out;
    EXPECT_TRUE (lines.contains ("Found          : missing")) << text.out;
    EXPECT_TRUE (lines.contains ("Found          : at its path, '" + hat.getFullPathName() + "'")) << text.out;
    // The values are those set in drums(); the fade in was left alone there and shows as 0 ms.
    EXPECT_TRUE (lines.contains ("Edits          : frames 500 to 5000, fade in 0 ms, fade out 20 ms, gain -2.5 dB, reversed"))
        << text.out;

    const auto run = tolva ({ "info", "--json", "--session", sessionFile.getFullPathName() });
    EXPECT_EQ (run.status, 1);
    const auto json = juce::JSON::parse (run.out);
    EXPECT_TRUE ((bool) json["changed"]);
    EXPECT_EQ (json["bank"]["name"].toString(), utf8 ("Kit ß"));
    EXPECT_TRUE (json["bank"]["number"].isInt()) << "a number, not a text";
    EXPECT_EQ ((int) json["bank"]["number"], 12);
    ASSERT_EQ (json["slots"].size(), 8);

    // Slots count from 0 and channels from 1, so channels 1, 3, 4 and 8 are found at 0, 2, 3 and
    // 7.
    const auto kickSlot = json["slots"][0], snareSlot = json["slots"][2], spare = json["slots"][3], hatSlot = json["slots"][7];
    EXPECT_EQ (kickSlot["found"].toString(), "elsewhere");
    EXPECT_EQ (kickSlot["file"].toString(), renamedKick.getFullPathName());
    EXPECT_EQ (kickSlot["content"].toString(), "as saved");
    EXPECT_EQ ((int) kickSlot["edits"]["end"], 5000);
    EXPECT_EQ (snareSlot["found"].toString(), "missing");
    // A missing source has no file to name, so the value is void. The spare slot below has no
    // source either, but keeps its name.
    EXPECT_TRUE (snareSlot["file"].isVoid());
    EXPECT_TRUE (spare["source"].isVoid());
    EXPECT_EQ (spare["name"].toString(), "Spare");
    EXPECT_EQ (hatSlot["found"].toString(), "path");
    EXPECT_EQ (hatSlot["source"].toString(), utf8 ("../shared/hât.wav"));
    EXPECT_EQ (hatSlot["name"].toString(), utf8 ("hât"));
}
