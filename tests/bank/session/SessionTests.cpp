/*
 * Checks how a session is saved, read back and refused, and how the content of a source file is
 * fingerprinted. Some tests build a Session in memory, or from a Bank, write it into a temporary
 * folder and compare what comes back; others start from hand-written JSON and compare the session
 * or the reason for refusing it. The wording of the reasons is pinned too, so rewording one in the
 * reader breaks tests here.
 */
#include "bank/session/Session.h"

#include "SessionTestSources.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using namespace SessionTestSources;
using TestFixtures::ScopedTempFolder;
using Vesk::NameSource;
using Vesk::Session;
using Vesk::SessionSource;
using Options = Vesk::ConversionOptions;

namespace
{
    // Uses EXPECT rather than ASSERT because a function that returns a value cannot hold gtest's
    // fatal checks. A failed read falls back to a default Session; a caller comparing with a
    // default one would still find them equal, so the EXPECT on the read is what reports the
    // failure there.
    Session writtenAndReadBack (const Session& session, const juce::File& file)
    {
        EXPECT_TRUE (Vesk::writeSession (session, file).wasOk());
        const auto read = Vesk::readSession (file);
        EXPECT_TRUE (read.wasOk()) << read.failure;
        return read.session.value_or (Session());
    }

    /** As File::replaceWithData, but an empty block makes an empty file rather than none. */
    bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // A JUCE output stream on an existing file starts at its end, so without going back to 0
        // and truncating, the new bytes would follow the old ones. The stream closes on return, so
        // callers can read the file at once.
        juce::FileOutputStream out (file);
        return out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
               && (bytes.isEmpty() || out.write (bytes.getData(), bytes.getSize()));
    }
}

//==============================================================================
TEST (SessionFile, EveryFieldReadsBackAsItWasWritten)
{
    ScopedTempFolder temp;

    struct Case
    {
        const char* what;
        std::function<void (Session&)> make;
    };

    const Case cases[] = {
        { "a new bank", [] (Session&) {} },
        { "names and paths with spaces and letters outside ASCII", [] (Session& s)
          {
              s.name = utf8 ("Grüße 1");
              s.numberText = "42";
              s.channel (1).source = SessionSource { utf8 ("kicks/kick 1 ñ.wav"), utf8 ("/home/me/kicks/kick 1 ñ.wav"), 123456,
                                                     "fnv1a64:0123456789abcdef" };
              s.channel (1).name = utf8 ("Kick ß");
              s.channel (1).nameFrom = NameSource::user;
              // Quotes and backslashes must be escaped in JSON and come back as they were. The
              // missing size and the empty fingerprint must read back as missing and empty, not as
              // 0 or some other value.
              s.channel (8).source = SessionSource { utf8 ("../Über \"alt\"/snare\\2.flac"), utf8 ("/tmp/Über \"alt\"/snare\\2.flac"),
                                                     std::nullopt, {} };
              s.channel (8).name = "Snare";
              s.channel (8).nameFrom = NameSource::file;
          } },
        { "empty slots with their own names, and a source with no name", [] (Session& s)
          {
              // No source here, but a name of its own: the slot must still be written, or the name
              // would be lost.
              s.channel (3).name = "Spare";
              s.channel (3).nameFrom = NameSource::user;
              s.channel (5).name = "";
              s.channel (6).source = SessionSource { "hat.wav", "/card/hat.wav", 10, "fnv1a64:00000000000000ff" };
              s.channel (6).nameFrom = NameSource::bank;
          } },
        { "edits, all and some", [] (Session& s)
          {
              s.channel (2).source = SessionSource { "a.wav", "/a.wav", 1, "x" };
              s.channel (2).edits = allEdits();
              s.channel (4).source = SessionSource { "b.wav", "/b.wav", 1, "y" };
              s.channel (4).edits.fadeOutMs = 0.1;
              // A third has no finite binary or decimal form, so the text must carry enough digits
              // (17 significant ones do for any double) for the exact comparison to hold.
              s.channel (4).edits.gainDb = 1.0 / 3.0;
              s.channel (4).edits.normaliseOn = Vesk::SampleEdits::NormaliseOn::wholeSource;
          } },
        { "bank numbers that name no bank yet", [] (Session& s) { s.numberText = "07"; } },
        { "an empty bank number", [] (Session& s) { s.numberText = ""; } },
    };

    // Each case writes to the same file, so a write must also replace all that the case before it
    // left there.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Session session;
        c.make (session);
        const auto file = temp.getChildFile (utf8 ("sessions/my bank ü.tolva"));
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_EQ (writtenAndReadBack (session, file), session);
    }

    for (const auto resampler : Vesk::allChoices<Options::Resampler>())
        for (const auto mono : Vesk::allChoices<Options::MonoSource>())
            for (const auto dither : Vesk::allChoices<Options::Dither>())
            {
                Session session;
                session.conversion.resampler = resampler;
                session.conversion.mono = mono;
                session.conversion.dither = dither;
                SCOPED_TRACE (Vesk::describeNonStandardChoices (session.conversion));
                EXPECT_EQ (writtenAndReadBack (session, temp.getChildFile ("c.tolva")), session);
            }
}

TEST (SessionFile, IsWrittenInTheDocumentedShape)
{
    ScopedTempFolder temp;
    // Lies one folder below the session file, which is why the relative path expected further down
    // begins with kicks/ while the absolute one is the full path.
    const auto kick = writeSource (temp.getChildFile (utf8 ("kicks/kick 1 é.wav")), 1);

    Vesk::Bank bank;
    bank.numberText = "3";
    bank.name = "Drums";
    bank.channel (1) = { load (kick), "Kick", allEdits() };

    Options options;
    options.mono = Options::MonoSource::mix;
    options.dither = Options::Dither::tpdf;
    // Index 0 stands for channel 1. The braces set the other seven to the enum's zero value; their
    // slots are empty.
    std::array<NameSource, 8> sources {};
    sources[0] = NameSource::file;

    const auto file = temp.getChildFile ("drums.tolva");
    ASSERT_TRUE (Vesk::writeSession (Vesk::sessionOf (bank, options, sources), file).wasOk());

    const auto json = juce::JSON::parse (file);
    EXPECT_EQ (json["format"].toString(), "tolva-session");
    EXPECT_EQ ((int) json["version"], 1);
    EXPECT_EQ ((int) json["bank"]["number"], 3);
    EXPECT_EQ (json["bank"]["name"].toString(), "Drums");
    EXPECT_EQ (json["conversion"]["resampler"].toString(), "standard");
    EXPECT_EQ (json["conversion"]["mono"].toString(), "mix");
    EXPECT_EQ (json["conversion"]["dither"].toString(), "tpdf");
    // Fatal, since the checks below read entry 0. Only channel 1 of the bank was filled, which
    // leaves one entry.
    ASSERT_EQ (json["slots"].size(), 1) << "empty slots with their default names are left out";

    const auto slot = json["slots"][0];
    EXPECT_EQ ((int) slot["channel"], 1);
    EXPECT_EQ (slot["source"]["path"].toString(), utf8 ("kicks/kick 1 é.wav"));
    EXPECT_EQ (slot["source"]["absolute"].toString(), kick.getFullPathName());
    EXPECT_EQ ((juce::int64) slot["source"]["size"], kick.getSize());
    EXPECT_EQ (slot["source"]["fingerprint"].toString(), Vesk::fingerprintOf (kick).value_or ("none"));
    EXPECT_EQ (slot["name"].toString(), "Kick");
    EXPECT_EQ (slot["name_from"].toString(), "file");
    EXPECT_EQ ((int) slot["edits"]["start"], 1200);
    EXPECT_EQ ((int) slot["edits"]["end"], 3000);
    EXPECT_EQ ((double) slot["edits"]["fade_in_ms"], 2.5);
    EXPECT_EQ ((double) slot["edits"]["fade_out_ms"], 10.0);
    EXPECT_EQ ((double) slot["edits"]["gain_db"], -3.25);
    EXPECT_TRUE ((bool) slot["edits"]["reverse"]);
    // allEdits() does not set this, so the default choice is written out too.
    EXPECT_EQ (slot["edits"]["normalise_on"].toString(), "cut");
    EXPECT_TRUE (file.loadFileAsString().contains (utf8 ("kick 1 é.wav"))) << "letters outside ASCII are written as they are";
}

TEST (SessionFile, ReadsWhatOtherToolsWriteAndIgnoresKeysItDoesNotKnow)
{
    // Goes straight through parseSession, without a file. The number is given as text and one end
    // as null; comment, colour, future and rating are unknown keys at four different levels.
    const auto read = Vesk::parseSession (R"({
        "format": "tolva-session", "version": 1, "comment": "by hand",
        "bank": { "number": "5", "colour": "red" },
        "conversion": { "mono": "right" },
        "slots": [ { "channel": 2, "source": { "path": "x.wav" }, "name": "X", "name_from": "user",
                     "edits": { "end": null, "fade_in_ms": 4, "future": [1, 2] }, "rating": 5 },
                   { "channel": 7, "source": { "absolute": "/s/y.wav" }, "edits": { "end": 99 } } ] })");
    ASSERT_TRUE (read.wasOk()) << read.failure;

    // What is left out keeps its default: channel 7 its name and name source, channel 2 its size
    // and fingerprint. The null end of channel 2 counts as left out, so its end frame stays unset.
    Session expected;
    expected.numberText = "5";
    expected.conversion.mono = Options::MonoSource::right;
    expected.channel (2).source = SessionSource { "x.wav", {}, std::nullopt, {} };
    expected.channel (2).name = "X";
    expected.channel (2).nameFrom = NameSource::user;
    expected.channel (2).edits.fadeInMs = 4.0;
    expected.channel (7).source = SessionSource { {}, "/s/y.wav", std::nullopt, {} };
    expected.channel (7).edits.endFrame = 99;
    EXPECT_EQ (*read.session, expected);
}

TEST (SessionFile, FilesThatAreNoSessionOfThisVersionAreRefusedWithTheReason)
{
    ScopedTempFolder temp;

    // Each text stands with the start of the reason expected for it. Reasons about a value name
    // its place from the outside in, as in channel 1 "edits": "start", which leads a reader to the
    // entry in a long file.
    const std::pair<juce::String, juce::String> cases[] = {
        { R"({ "format": "tolva-session", "version": 1, "slots": [ )", "damaged JSON" },
        { "", "not a tolva session (not a JSON object)" },
        { R"({ "format": "tolva-preset", "version": 1 })", "not a tolva session (its format is \"tolva-preset\")" },
        { R"({ "version": 1 })", "not a tolva session (it names no \"format\")" },
        { R"([ "tolva-session", 1 ])", "not a tolva session" },
        { R"({ "format": "tolva-session", "version": 2 })", "of session version 2; this tolva reads version 1 and older" },
        { R"({ "format": "tolva-session" })", "a session without a version" },
        { R"({ "format": "tolva-session", "version": "one" })", "the session: \"version\" must be a whole number" },
        { juce::String::repeatedString ("[", 100000), "nested deeper than 64 levels" },
        { R"({ "format": "tolva-session", "version": 1, "slots": [ { "channel": 9 } ] })",
          "slot entry 1: \"channel\" must be a channel from 1 to 8" },
        { R"({ "format": "tolva-session", "version": 1, "slots": [ { "channel": 2 }, { "channel": 2 } ] })",
          "channel 2 is given twice" },
        { R"({ "format": "tolva-session", "version": 1, "conversion": { "resampler": "ultra" } })",
          "\"conversion\": \"resampler\" must be one of \"standard\", \"high-quality\", not \"ultra\"" },
        { R"({ "format": "tolva-session", "version": 1, "slots": [ { "channel": 1, "name_from": "typed" } ] })",
          "channel 1: \"name_from\" must be one of \"default\", \"file\", \"user\", \"bank\", not \"typed\"" },
        { R"({ "format": "tolva-session", "version": 1, "slots": [ { "channel": 1, "edits": { "start": 1.5 } } ] })",
          "channel 1 \"edits\": \"start\" must be a whole number" },
        { R"({ "format": "tolva-session", "version": 1, "slots": [ { "channel": 1, "source": {} } ] })",
          "channel 1 \"source\" names no \"path\" nor \"absolute\"" },
        { R"({ "format": "tolva-session", "version": 1, "bank": { "name": 7 } })", "\"bank\": \"name\" must be a text" },
    };

    for (const auto& [text, reason] : cases)
    {
        SCOPED_TRACE (text.substring (0, 120));
        const auto file = temp.getChildFile ("s.tolva");
        ASSERT_TRUE (file.replaceWithText (text));
        const auto read = Vesk::readSession (file);
        EXPECT_FALSE (read.wasOk());
        EXPECT_TRUE (read.failure.startsWith (reason)) << read.failure;
    }

    // A whole, well-formed session whose name alone is as long as the limit. The JSON around it
    // takes the file over, so size is the only ground for refusing it.
    const auto huge = temp.getChildFile ("huge.tolva");
    {
        // The inner block destroys the stream, which flushes it, before the file is read below.
        juce::FileOutputStream out (huge);
        out << R"({ "format": "tolva-session", "version": 1, "bank": { "name": ")";
        out.writeRepeatedByte ('a', (size_t) Vesk::SessionFormat::maxFileBytes);
        out << "\" } }";
    }
    EXPECT_EQ (Vesk::readSession (huge).failure, "larger than 16 MB: no session is");

    const auto latin1 = temp.getChildFile ("latin1.tolva");
    // 71 is the length of the text in bytes without its closing null, and must be counted again if
    // the text changes. The byte fc is a letter in Latin-1 but never occurs in UTF-8.
    ASSERT_TRUE (latin1.replaceWithData ("{ \"format\": \"tolva-session\", \"version\": 1, \"bank\": { \"name\": \"Gr\xfc\xdf\" } }", 71));
    EXPECT_EQ (Vesk::readSession (latin1).failure, "not UTF-8 text");

    EXPECT_EQ (Vesk::readSession (temp.getChildFile ("none.tolva")).failure, "cannot be opened");
    EXPECT_EQ (Vesk::readSession (temp.folder).failure, "cannot be opened");
}

//==============================================================================
TEST (SessionFile, IsWrittenIntoAFolderMadeForItOrRefusedWithTheReason)
{
    ScopedTempFolder temp;
    Session session;
    session.name = "MilloKit";

    // The folder offered first, Documents, need not exist on a fresh system.
    const auto inNewFolder = temp.getChildFile ("Documents/MilloKit.tolva");
    ASSERT_TRUE (Vesk::writeSession (session, inNewFolder).wasOk());
    EXPECT_TRUE (Vesk::readSession (inNewFolder).wasOk());

    // A file stands where the folder would go, so the folder cannot be made. The last check sees
    // that the file in the way kept its content.
    ASSERT_TRUE (temp.getChildFile ("notes").replaceWithText ("a file, not a folder"));
    const auto written = Vesk::writeSession (session, temp.getChildFile ("notes/MilloKit.tolva"));
    EXPECT_EQ (written.getErrorMessage(), "its folder cannot be written in");
    EXPECT_EQ (temp.getChildFile ("notes").loadFileAsString(), "a file, not a folder");
}

TEST (SessionFingerprint, FollowsTheSizeAndTheStartMiddleAndEndOfTheContent)
{
    ScopedTempFolder temp;
    // 64 KiB, the size of one block. The sizes below lie around three of them: 196608 bytes are
    // exactly three blocks, and 196609 is the first size that three blocks cannot hold.
    constexpr int blockBytes = 64 * 1024;

    for (const auto size : { 0, 10, 3 * blockBytes, 3 * blockBytes + 1, 1000 * 1000 })
    {
        SCOPED_TRACE (size);
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random random (size);

        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) random.nextInt (256);

        const auto file = temp.getChildFile ("f.bin");
        ASSERT_TRUE (writeBytes (file, bytes));
        const auto original = Vesk::fingerprintOf (file);
        ASSERT_TRUE (original.has_value());
        EXPECT_TRUE (original->startsWith ("fnv1a64:"));
        EXPECT_EQ (original->length(), 8 + 16);

        const auto copy = temp.getChildFile ("copy of f.bin");
        ASSERT_TRUE (file.copyFileTo (copy));
        EXPECT_EQ (Vesk::fingerprintOf (copy), original) << "the name is no part of the content";

        auto longer = bytes;
        longer.append ("\0", 1);
        ASSERT_TRUE (writeBytes (file, longer));
        EXPECT_NE (Vesk::fingerprintOf (file), original);

        if (size == 0)
            continue;

        // Up to three blocks this is half the size, so 10 gives 5. Above that it is the first byte
        // of a block centred on the middle: 1000000 gives (1000000 - 65536) / 2 = 467232, and that
        // block ends at 532768, as far from the end of the file as it starts from the beginning.
        const auto middleOfTheFile = (size_t) (size - (size > 3 * blockBytes ? blockBytes : 0)) / 2;

        for (const auto at : { (size_t) 0, middleOfTheFile, (size_t) size - 1 })
        {
            // Starts from the original bytes each time, so exactly one bit differs from the
            // content fingerprinted first.
            auto changed = bytes;
            changed[at] = (char) (changed[at] ^ 1);
            ASSERT_TRUE (writeBytes (file, changed));
            EXPECT_NE (Vesk::fingerprintOf (file), original) << "a byte changed at " << at;
        }
    }

    EXPECT_EQ (Vesk::fingerprintOf (temp.getChildFile ("none")), std::nullopt);
}
