/*
 * Scans lists of good, damaged and missing files and checks the order, size and contents of the
 * reports. A helper collects every report as it arrives and also keeps the latest entry for each
 * file, so the tests can look at the first pass and the final figures separately. Entries are
 * matched to files by their index in the list, not by path.
 */
#include "bank/browse/FileScan.h"

#include "DamagedFiles.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;
using Reason = Vesk::LoadFailure::Reason;

namespace
{
    /** Every report, and the last figures of each file. */
    struct ScanOutcome
    {
        std::vector<std::vector<Vesk::ScannedFile>> reports;
        // Keyed by the file's index; a later report of the same file replaces the earlier one.
        std::map<int, Vesk::ScannedFile> last;
    };

    // Without a second argument the scan is never asked to stop.
    ScanOutcome scan (const juce::Array<juce::File>& files, const std::function<bool()>& keepGoing = [] { return true; })
    {
        ScanOutcome outcome;
        Vesk::scanFiles (files, [&] (std::vector<Vesk::ScannedFile> report)
        {
            for (const auto& file : report)
                outcome.last[file.index] = file;

            // Moved only after the loop has copied the entries, since the report is empty of use
            // afterwards.
            outcome.reports.push_back (std::move (report));
        }, keepGoing);
        return outcome;
    }
}

TEST (FileScan, GivesEveryHeaderFirstThenPeaksAndRefusals)
{
    ScopedTempFolder temp;
    const auto stereo = temp.getChildFile ("stereo.wav");
    const auto quiet = temp.getChildFile ("quiet.aif");
    const auto text = temp.getChildFile ("text.wav");
    const auto cut = temp.getChildFile ("cut.wav");
    const auto missing = temp.getChildFile ("missing.wav");
    // The tone runs for 44 whole cycles, so its measured peak comes close to 0.5.
    TestFixtures::writeWav (stereo, TestFixtures::makeSine (2, 4800, 48000.0, 440.0, 0.5f), 48000.0);
    TestFixtures::writeAiff (quiet, TestFixtures::makeSine (1, 2205, 22050.0, 440.0, 0.125f), 22050.0);
    ASSERT_TRUE (text.replaceWithText ("not audio at all, though it says so"));
    const auto damaged = DamagedFiles::cutAfter (DamagedFiles::pcmWav (1, 44100, 16, 10000), 1000);
    ASSERT_TRUE (cut.replaceWithData (damaged.getData(), damaged.getSize()));

    const auto outcome = scan ({ stereo, quiet, text, cut, missing });

    ASSERT_FALSE (outcome.reports.empty());
    // All five files appear in the first report, including those that are refused.
    ASSERT_EQ (outcome.reports.front().size(), 5u);

    for (const auto& header : outcome.reports.front())
        EXPECT_FALSE (header.peak.has_value()) << "headers come before any decode";

    // Indices follow the list given to scan: 0 is stereo, 1 quiet, 2 text, 3 cut and 4 missing.
    const auto& first = outcome.last.at (0);
    EXPECT_EQ (first.header.numChannels, 2);
    EXPECT_EQ (first.header.sampleRate, 48000.0);
    EXPECT_EQ (first.header.claimedFrames, 4800);
    EXPECT_NEAR (*first.peak, 0.5f, 0.001f);

    EXPECT_EQ (outcome.last.at (1).header.sampleRate, 22050.0);
    EXPECT_NEAR (*outcome.last.at (1).peak, 0.125f, 0.001f);

    EXPECT_EQ (outcome.last.at (2).refusal, Reason::notAudio);
    EXPECT_EQ (outcome.last.at (4).refusal, Reason::cannotOpen);

    // Its header passes; decoding finds it cut short, or whole but short.
    const auto& cutShort = outcome.last.at (3);
    EXPECT_TRUE (cutShort.isMeasured());
}

TEST (FileScan, ReportsInBoundedPiecesAndStopsWhenAsked)
{
    ScopedTempFolder temp;
    const auto file = temp.getChildFile ("one.wav");
    TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 100, 0.5f), 44100.0);

    juce::Array<juce::File> many;

    // One file more than two full reports hold, so at least three are needed to cover the list.
    // The same path repeats, which only the index can tell apart.
    for (int i = 0; i < Vesk::filesPerScanReport * 2 + 1; ++i)
        many.add (file);

    const auto whole = scan (many);

    for (const auto& report : whole.reports)
        EXPECT_LE ((int) report.size(), Vesk::filesPerScanReport);

    // As many keys as files means that no index was left out.
    EXPECT_EQ ((int) whole.last.size(), many.size());
    EXPECT_TRUE (whole.last.at (many.size() - 1).peak.has_value());

    int asked = 0;
    // Answers true three times and false on the fourth, so exactly three files may have been
    // reported: the scan has to ask before each one.
    const auto stopped = scan (many, [&] { return ++asked <= 3; });
    EXPECT_EQ ((int) stopped.last.size(), 3);
}
