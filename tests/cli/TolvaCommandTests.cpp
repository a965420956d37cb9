/*
 * Runs the program mostly as a child process and compares its exit status, its two output streams
 * and the files it leaves with fixed texts or with what the core library writes for the same bank.
 * One fixture makes noise sources, builds the matching bank in memory and compares two folders by
 * path and content. A derived fixture starts from an exported card and damages it to test the
 * check command. Exports are also cut off at chosen steps and run on mounted file systems, to show
 * that a bank is left whole. Progress messages are tested in-process, because they need a clock
 * the test controls.
 */
#include "bank/card/BankExport.h"
#include "bank/card/BankReading.h"
#include "bank/card/BankStaging.h"
#include "bank/convert/SampleConversion.h"
#include "bank/convert/SampleEdits.h"
#include "bank/sample/SampleName.h"
#include "Commands.h"

#include "DamagedFiles.h"
#include "EditReference.h"
#include "FormatFixtures.h"
#include "MountedCard.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// The built tolva, run as a user runs it: its own process, its exit status,
// what it prints on stdout and on stderr, and the files it leaves.

using TestFixtures::MountedCard;
using TestFixtures::ScopedTempFolder;
using TestFixtures::snapshot;
using Format = FormatFixtures::Format;

namespace
{
    // The status stays at -1 when the program could not be started or ran out of time. No test
    // expects that value, so such a run cannot pass for a normal exit.
    struct Run
    {
        int exitStatus = -1;
        juce::String out, err;
    };

    // The superuser is not held back by file permissions, so a test of an unwritable folder has to
    // run the program as another user. When the tests do not run as root, both values behave
    // alike.
    enum class User { same, unprivileged };

    constexpr int runTimeoutSeconds = 120;

    /** What a sanitizer or JUCE's leak detector prints when a run went wrong. */
    void expectNoReports (const juce::String& err)
    {
        // These texts are searched for in the error output of each program that finishes, so a
        // memory error fails the test even when status and files are as expected.
        for (const auto* report : { "AddressSanitizer", "LeakSanitizer", "runtime error:", "Leaked objects detected" })
            EXPECT_FALSE (err.contains (report)) << err;
    }

    /** Runs a program in a folder and waits for it, at most runTimeoutSeconds;
        as user nobody for User::unprivileged where the tests run as root. */
    Run runProgram (const juce::String& program, const juce::StringArray& arguments,
                    const juce::File& folder, User user = User::same)
    {
        // The temporary files are deleted when these objects go out of scope, so the output has to
        // be read before the function returns. The program copy is filled just when privileges are
        // dropped.
        const juce::TemporaryFile outFile, errFile, programCopy;
        const auto outPath = outFile.getFile().getFullPathName().toStdString();
        const auto errPath = errFile.getFile().getFullPathName().toStdString();
        const auto folderPath = folder.getFullPathName().toStdString();
        const auto dropPrivileges = user == User::unprivileged && geteuid() == 0;

        // nobody may not reach into the build folder: it runs a copy in the temporary folder.
        const auto programToRun = [&]
        {
            if (! dropPrivileges)
                return program;

            const auto copy = programCopy.getFile();
            EXPECT_TRUE (juce::File (program).copyFileTo (copy) && copy.setExecutePermission (true));
            return copy.getFullPathName();
        }();

        // words owns the characters and argv points into them. All words are added before the
        // first pointer is taken, because a growing vector may move its strings and leave earlier
        // pointers dangling.
        std::vector<std::string> words { programToRun.toStdString() };

        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& word : words)
            argv.push_back (word.data());

        // execvp finds the end of the argument list by this null pointer.
        argv.push_back (nullptr);

        // Paths and arguments are prepared before the fork, because the child of a process with
        // several threads may rely just on async-signal-safe calls until it executes the program,
        // and allocating memory is not one of them.
        const auto child = fork();

        if (child == 0)
        {
            constexpr uid_t nobody = 65534;
            // Both files are opened while the child still has the rights of the test. The
            // descriptors stay usable after the change of user, even if that user could not open
            // the files itself.
            const auto out = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const auto err = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

            // The order matters. Entering the folder comes before the rights are given up, and the
            // group is changed before the user, since a process that has already become nobody may
            // no longer change its group. _exit ends the child without running the exit handlers
            // or flushing the buffers it inherited from the test process. Status 126 stands for a
            // failed preparation and 127 below for a program that could not be executed, as in a
            // shell.
            if (out < 0 || err < 0 || dup2 (out, STDOUT_FILENO) < 0 || dup2 (err, STDERR_FILENO) < 0
                || chdir (folderPath.c_str()) != 0
                || (dropPrivileges && (setresgid (nobody, nobody, nobody) != 0 || setresuid (nobody, nobody, nobody) != 0)))
                _exit (126);

            // execvp searches PATH for a name without a slash, which is how the call with
            // "python3" finds its program. It returns just when it fails, so the line after it is
            // the failure path.
            execvp (argv[0], argv.data());
            _exit (127);
        }

        Run run;

        if (child < 0)
        {
            ADD_FAILURE() << "could not start " << program;
            return run;
        }

        int status = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) runTimeoutSeconds * 1000;

        // With WNOHANG the call returns 0 while the child is still running, which lets the loop
        // watch the deadline between sleeps of 5 ms.
        while (waitpid (child, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                // After the kill, the second waitpid blocks until the child has ended and collects
                // it, so no zombie process remains. The result keeps its status of -1.
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
                ADD_FAILURE() << program << " did not finish within " << runTimeoutSeconds << " s";
                return run;
            }

            juce::Thread::sleep (5);
        }

        // A program ended by a signal is given 128 plus the signal number, as a shell reports it.
        // SIGKILL is 9, so a killed program gives 137, the value of killedStatus further down.
        run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        run.out = outFile.getFile().loadFileAsString();
        run.err = errFile.getFile().loadFileAsString();
        expectNoReports (run.err);
        return run;
    }

    Run tolva (const juce::StringArray& arguments, const juce::File& folder, User user = User::same)
    {
        return runProgram (TOLVA_CLI_PROGRAM, arguments, folder, user);
    }

    // Trimming the end first keeps the final line break from adding an empty line, so the last
    // element is the last line printed. Tests that look at the summary line depend on this.
    juce::StringArray lines (const juce::String& text)
    {
        return juce::StringArray::fromLines (text.trimEnd());
    }

    //==============================================================================
    class TolvaCommand : public testing::Test
    {
    protected:
        ScopedTempFolder temp;

        /** Writes a source of noise in the format, of its own seed, in folder (default: the scratch folder). */
        juce::File makeSource (const juce::String& fileName, Format format, double rate = 48000.0,
                               int numChannels = 2, juce::File folder = {})
        {
            // A default File means the scratch folder itself. A folder given by the caller may not
            // exist yet and is created here.
            folder = folder == juce::File() ? temp.folder : folder;
            folder.createDirectory();
            const auto file = folder.getChildFile (fileName);
            // The seed goes up with each call, so every source of a test holds different noise and
            // two samples that changed places would show in a byte comparison. All of them are
            // 12000 frames long, whatever their rate.
            const auto error = FormatFixtures::writeFormat (file, TestFixtures::makeNoise (numChannels, 12000, 0.4f, ++seed),
                                                            rate, format);
            EXPECT_TRUE (error.isEmpty()) << error;
            return file;
        }

        /** The bank the window would hold with these files in channels 1, 2...
            (none for an empty slot), each named as the window names it. */
        static Vesk::Bank bankOf (const juce::Array<juce::File>& files)
        {
            Vesk::Bank bank;

            for (int i = 0; i < files.size(); ++i)
            {
                // An empty entry is skipped without moving the later ones up, so { a, {}, c }
                // fills channels 1 and 3, just as a dash does on the command line.
                if (files[i] == juce::File())
                    continue;

                const auto loaded = Vesk::loadSample (files[i]);
                EXPECT_TRUE (loaded.wasOk()) << files[i].getFullPathName();
                bank.slots[(size_t) i] = { loaded.sample, loaded.sample->derivedName };
            }

            return bank;
        }

        /** Expects that what tolva wrote in its folder is, file for file and
            byte for byte, what the core's export writes in a folder of its own. */
        void expectCoresExport (const juce::File& written, const std::vector<Vesk::Bank>& banks,
                                const Vesk::ConversionOptions& options = {})
        {
            // The banks are exported one after another into the same new folder. Two banks with
            // the same number therefore overlay each other in the order given, which the test with
            // gaps uses to describe an export over an older one.
            const auto expected = temp.getChildFile ("core export").getNonexistentSibling();

            for (const auto& bank : banks)
                ASSERT_TRUE (Vesk::exportBank (bank, expected, {}, options).wasOk());

            EXPECT_EQ (TestFixtures::relativePaths (written), TestFixtures::relativePaths (expected));
            EXPECT_TRUE (snapshot (written) == snapshot (expected));
        }

    private:
        // Each test gets a fixture object of its own, so the seeds start again at 1 in every test.
        int seed = 0;
    };
}

//==============================================================================
TEST_F (TolvaCommand, ExportsWhatTheCoreExportsOfTheSameBank)
{
    // Eight files fill the eight channels and differ in format, and in part in rate and channel
    // count, so a single export runs through many of the decoding and conversion paths.
    const juce::Array<juce::File> files {
        makeSource ("Kick.wav", Format::wav24, 96000.0),
        makeSource ("snare.flac", Format::flac16, 44100.0, 1),
        makeSource ("hat.aiff", Format::aiff16, 22050.0),
        makeSource ("pad long name.ogg", Format::oggVorbis, 48000.0),
        makeSource ("tom.mp3", Format::mp3, 32000.0),
        makeSource ("clap.float.wav", Format::wavFloat, 88200.0),
        makeSource ("rim.caf", Format::caf24, 44100.0),
        makeSource ("ride.w64", Format::w64, 11025.0, 1)
    };

    juce::StringArray paths;

    // The bare names work in the later blocks, which run in the scratch folder. The first block
    // runs inside the card folder and needs full paths.
    for (const auto& file : files)
        paths.add (file.getFileName());

    {
        SCOPED_TRACE ("the window's defaults: bank 1, BankName, the current folder");
        // No --out is given, so the program must write into the folder it is started in.
        const auto card = temp.getChildFile ("defaults");
        ASSERT_TRUE (card.createDirectory().wasOk());
        juce::StringArray arguments { "export" };

        for (const auto& file : files)
            arguments.add (file.getFullPathName());

        const auto run = tolva (arguments, card);

        EXPECT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_EQ (run.out + run.err, "");
        expectCoresExport (card, { bankOf (files) });
    }

    {
        SCOPED_TRACE ("gaps, a number, a name and sample names, over an earlier export");
        const auto card = temp.getChildFile ("named");

        // The channel folders of gaps keep what the earlier export put there.
        auto earlier = bankOf (files);
        earlier.numberText = "42";
        ASSERT_TRUE (Vesk::exportBank (earlier, card).wasOk());

        // Options appear before and after the files, with their value both as a separate word and
        // after an equals sign. In "--sample-name=6=x y" the first sign ends the option and the
        // second separates channel 6 from its name. The files land in channels 1, 3 and 6.
        const auto run = tolva ({ "export", "--number", "42", "--name=Drums", "--out", card.getFullPathName(),
                                  paths[0], "-", paths[2], "-", "-", paths[5],
                                  "--sample-name", "3=Clap", "--sample-name=6=x y" },
                                temp.folder);

        EXPECT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_EQ (run.out + run.err, "");
        // Channel 2 is a gap in the new export, so the sample the earlier one put there stays.
        EXPECT_TRUE (card.getChildFile ("Bank 42/2/snare.wav").existsAsFile());

        auto withGaps = bankOf ({ files[0], {}, files[2], {}, {}, files[5] });
        withGaps.numberText = "42";
        withGaps.name = "Drums";
        withGaps.channel (3).name = "Clap";
        withGaps.channel (6).name = "x y";
        // The earlier bank is written first and the one with gaps over it, in the same order as on
        // the card under test.
        expectCoresExport (card, { earlier, withGaps });
    }

    {
        SCOPED_TRACE ("the conversion options, named as the window's menu names them");
        const auto card = temp.getChildFile ("converted");
        ASSERT_TRUE (card.createDirectory().wasOk());

        const auto run = tolva ({ "export", "--resampler", "high-quality", "--mono=mix", "--dither", "tpdf",
                                  "--out", card.getFullPathName(), paths[0], paths[3], paths[4] },
                                temp.folder);

        EXPECT_EQ (run.exitStatus, 0) << run.err;
        // The three choices given as words on the command line are set here as enum values, so the
        // byte comparison also checks how the words are mapped.
        Vesk::ConversionOptions options;
        options.resampler = Vesk::ConversionOptions::Resampler::highQuality;
        options.mono = Vesk::ConversionOptions::MonoSource::mix;
        options.dither = Vesk::ConversionOptions::Dither::tpdf;
        expectCoresExport (card, { bankOf ({ files[0], files[3], files[4] }) }, options);
    }
}

TEST_F (TolvaCommand, ExportFromAFolderTakesItsAudioFilesInNameOrder)
{
    // The numbers in the names are compared as numbers: 1, 2, 10. A comparison by characters would
    // put "10 crash" before "2 snare" and fill the channels in another order.
    const auto folder = temp.getChildFile ("kit");
    const auto kick = makeSource ("1 kick.wav", Format::wav16, 44100.0, 1, folder);
    const auto snare = makeSource ("2 snare.flac", Format::flac24, 48000.0, 2, folder);
    const auto crash = makeSource ("10 crash.aiff", Format::aiff16, 48000.0, 2, folder);

    // Not audio by name, hidden, or in a subfolder: not taken.
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("kick first"));
    ASSERT_TRUE (folder.getChildFile ("._1 kick.wav").replaceWithText ("AppleDouble"));
    makeSource (".hidden.wav", Format::wav16, 44100.0, 1, folder);
    makeSource ("a.wav", Format::wav16, 44100.0, 1, folder.getChildFile ("older"));

    const auto card = temp.getChildFile ("card");
    // The channel in --sample-name counts in the sorted order, so 2 means the snare.
    const auto run = tolva ({ "export", "--from", "kit", "--out", "card", "--number", "3", "--sample-name", "2=Snare" },
                            temp.folder);

    EXPECT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (run.out + run.err, "");

    // The order of the files here is the expected order of the channels, with none of the files
    // that must be passed over.
    auto bank = bankOf ({ kick, snare, crash });
    bank.numberText = "3";
    bank.channel (2).name = "Snare";
    expectCoresExport (card, { bank });
}

TEST_F (TolvaCommand, ExportFromAFolderOfMoreThanEightRefusesAndListsThem)
{
    const auto folder = temp.getChildFile ("too many");

    for (int i = 1; i <= 9; ++i)
        makeSource ("s" + juce::String (i) + ".wav", Format::wav16, 44100.0, 1, folder);

    const auto before = snapshot (temp.folder);
    // No --out is given, so a bank written by mistake would land in the scratch folder and show in
    // the snapshot.
    const auto run = tolva ({ "export", "--from", "too many" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 2);
    EXPECT_EQ (run.out, "");
    // The files are listed by name so that the user can choose among them; the nine are one more
    // than the channels.
    EXPECT_EQ (run.err, "tolva: 'too many' holds 9 audio files; a bank takes at most 8:\n"
                        "  s1.wav\n  s2.wav\n  s3.wav\n  s4.wav\n  s5.wav\n  s6.wav\n  s7.wav\n  s8.wav\n  s9.wav\n"
                        "Try 'tolva export --help' for more information.\n");
    EXPECT_TRUE (snapshot (temp.folder) == before);
}

TEST_F (TolvaCommand, ABatchMakesABankOfEachFolderNumberedUpwards)
{
    const auto kits = temp.getChildFile ("kits");
    // The folders are made out of order on purpose. Sorted with numbers as numbers they are Kit 1,
    // Kit 2 and Kit 10 Acoustic, which become Banks 5, 6 and 7.
    const auto a1 = makeSource ("kick.wav", Format::wav24, 96000.0, 2, kits.getChildFile ("Kit 2"));
    const auto b1 = makeSource ("snare.wav", Format::wav16, 44100.0, 1, kits.getChildFile ("Kit 10 Acoustic"));
    const auto b2 = makeSource ("hat.flac", Format::flac16, 48000.0, 1, kits.getChildFile ("Kit 10 Acoustic"));
    const auto c1 = makeSource ("tom.aiff", Format::aiff16, 22050.0, 2, kits.getChildFile ("Kit 1"));
    // A plain file among the kit folders makes no bank.
    ASSERT_TRUE (kits.getChildFile ("readme.txt").replaceWithText ("not a kit"));

    const auto run = tolva ({ "export", "--batch", "kits", "--out", "card", "--number", "5" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (run.err, "");
    EXPECT_EQ (run.out, "3 of 3 banks written in 'card' (Bank 5, Bank 6, Bank 7)\n");

    // Within Kit 10 Acoustic the files are sorted by name too, so hat takes channel 1 although
    // snare was written first.
    auto kit1 = bankOf ({ c1 }), kit2 = bankOf ({ a1 }), kit10 = bankOf ({ b2, b1 });
    kit1.numberText = "5";
    kit1.name = "Kit 1";
    kit2.numberText = "6";
    kit2.name = "Kit 2";
    kit10.numberText = "7";
    // "Kit 10 Acoustic" is cut to the 8 characters a bank name may have, which leaves "Kit 10 A".
    kit10.name = "Kit 10 A";
    expectCoresExport (temp.getChildFile ("card"), { kit1, kit2, kit10 });

    const auto before = snapshot (temp.folder);
    // Three folders from 98 would need Banks 98, 99 and 100. The third folder is the one past the
    // end, and the whole batch is refused before its first bank is written.
    const auto past99 = tolva ({ "export", "--batch", "kits", "--out", "card", "--number", "98" }, temp.folder);

    EXPECT_EQ (past99.exitStatus, 2);
    EXPECT_EQ (lines (past99.err)[0], "tolva: numbered from 98, the 3 folders of 'kits' would pass Bank 99, from 'Kit 10 Acoustic' on");
    EXPECT_TRUE (snapshot (temp.folder) == before);
}

TEST_F (TolvaCommand, FailuresExitWithTheirStatusAndMessageAndWriteNothing)
{
    makeSource ("kick.wav", Format::wav16, 44100.0, 1);
    ASSERT_TRUE (temp.getChildFile ("notes.wav").replaceWithText ("a shopping list"));
    // A RIFF file with a format chunk but no data chunk is recognised as audio and then fails as
    // damaged, unlike the text file above, which is no audio at all.
    const auto noData = DamagedFiles::wavFile ({ DamagedFiles::riffChunk ("fmt ", DamagedFiles::wavFormat (1, 1, 44100, 16)) });
    ASSERT_TRUE (temp.getChildFile ("cut.wav").replaceWithData (noData.getData(), noData.getSize()));

    const auto locked = temp.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    // The folder is made read-only, which holds back an ordinary user but not root. Its case below
    // therefore asks for the unprivileged user.
    ASSERT_TRUE (locked.setReadOnly (true));

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        User user;
        int exitStatus;
        const char* err;
    };

    // Files that cannot be loaded and wrong command lines exit with 2, an export that fails later
    // exits with 1. The two name cases show the difference: "kickdrum1" has 9 characters and is
    // refused as an argument, while "a:b" is short enough and fails in the export. No file called
    // "notes" exists, yet the message is about its name, so the name is judged before the file is
    // opened.
    const Case cases[] = {
        { "a missing file", { "export", "kick.wav", "missing.wav" }, User::same, 2,
          "tolva: Load fail. missing.wav: cannot be opened\n" },
        { "a damaged file", { "export", "cut.wav", "kick.wav" }, User::same, 2,
          "tolva: Load fail. cut.wav: damaged\n" },
        { "a file that is not audio, and a missing one", { "export", "notes.wav", "-", "gone.flac" }, User::same, 2,
          "tolva: Load fail. notes.wav: not an audio file\ntolva: Load fail. gone.flac: cannot be opened\n" },
        { "an illegal sample name", { "export", "--sample-name", "1=a:b", "kick.wav" }, User::same, 1,
          "tolva: Export fail. Bad sample name: 'a:b' of channel 1 in Bank 1 cannot be a file name on the card\n" },
        { "an unwritable output folder", { "export", "--out", "locked", "kick.wav" }, User::unprivileged, 1,
          "tolva: Export fail. Bad file path: 'locked' cannot be written in\n" },
        { "nine files", { "export", "kick.wav", "kick.wav", "kick.wav", "kick.wav", "kick.wav", "kick.wav", "kick.wav",
                          "kick.wav", "kick.wav" }, User::same, 2,
          "tolva: a bank takes at most 8 files, one per channel; 9 were given\n"
          "Try 'tolva export --help' for more information.\n" },
        { "an unknown option", { "export", "--colour", "red", "kick.wav" }, User::same, 2,
          "tolva: unrecognized option '--colour'\nTry 'tolva export --help' for more information.\n" },
        { "an option without its value", { "export", "kick.wav", "--number" }, User::same, 2,
          "tolva: option '--number' requires an argument\nTry 'tolva export --help' for more information.\n" },
        { "a bank number past 99", { "export", "--number", "100", "kick.wav" }, User::same, 2,
          "tolva: bank number '100' is not one from 1 to 99\nTry 'tolva export --help' for more information.\n" },
        { "a sample name longer than the module shows", { "export", "--sample-name", "1=kickdrum1", "kick.wav" }, User::same, 2,
          "tolva: sample name 'kickdrum1' is longer than 8 characters\nTry 'tolva export --help' for more information.\n" },
        { "a file whose name gives no sample name", { "export", "notes" }, User::same, 2,
          "tolva: no sample name comes from the file name 'notes'; give one with --sample-name 1=NAME\n"
          "Try 'tolva export --help' for more information.\n" },
        { "a conversion choice that does not exist", { "export", "--mono", "centre", "kick.wav" }, User::same, 2,
          "tolva: --mono takes first, mix, left or right, not 'centre'\n"
          "Try 'tolva export --help' for more information.\n" },
        { "no command", {}, User::same, 2,
          "tolva: missing command\nTry 'tolva --help' for more information.\n" },
    };

    // One snapshot serves all the cases: a failed command must leave the folder as it was, so the
    // next case starts from the same state.
    const auto before = snapshot (temp.folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = tolva (c.arguments, temp.folder, c.user);

        EXPECT_EQ (run.exitStatus, c.exitStatus);
        // The whole error text is compared, so a second message or a missing hint fails the case.
        // Two files that cannot be loaded must both be named in one run.
        EXPECT_EQ (run.err, c.err);
        EXPECT_EQ (run.out, "");
        EXPECT_TRUE (snapshot (temp.folder) == before);
    }
}

TEST_F (TolvaCommand, AnExportThatCouldNotWriteEverythingNamesEachFile)
{
    makeSource ("kick.wav", Format::wav16, 44100.0, 1);
    makeSource ("hat.wav", Format::wav16, 44100.0, 1);
    const auto bankFolder = temp.getChildFile ("card/Bank 1");
    ASSERT_TRUE (bankFolder.createDirectory().wasOk());
    // A file takes the place of the folder for channel 2, so hat.wav cannot be written while
    // channel 1 has nothing in its way.
    ASSERT_TRUE (bankFolder.getChildFile ("2").replaceWithText ("a file where a folder belongs"));
    const auto before = snapshot (temp.getChildFile ("card"));

    const auto run = tolva ({ "export", "--out", "card", "kick.wav", "hat.wav" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.err, "tolva: Export fail. Could not write: card/Bank 1/2/hat.wav\n");
    // Even kick.wav, which could have been written, must not appear on the card.
    EXPECT_TRUE (snapshot (temp.getChildFile ("card")) == before) << "a bank is written whole or not at all";
}

TEST_F (TolvaCommand, HelpAndVersionGoToStdout)
{
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "--help" }, "Usage: tolva COMMAND" },
        { { "export", "--help" }, "Usage: tolva export" },
        { { "info", "--help" }, "Usage: tolva info" },
        { { "check", "--help" }, "Usage: tolva check" },
        { { "--version" }, "tolva (Vesk Tolva Bank Maker) 1.1.0\n" },
    };

    // Just the beginning of the output is compared, so the help texts may grow without changing
    // this test.
    for (const auto& [arguments, start] : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto run = tolva (arguments, temp.folder);

        EXPECT_EQ (run.exitStatus, 0);
        EXPECT_TRUE (run.out.startsWith (start)) << run.out;
        EXPECT_EQ (run.err, "");
    }
}

// The program runs inside the test process here, because the clock and the answer to whether a
// terminal is attached are passed in through the console object.
TEST_F (TolvaCommand, AnExportTellsItsProgressOnATerminalOnceASecondHasPassed)
{
    const auto kick = makeSource ("kick.wav", Format::wav16, 44100.0, 1);
    const auto hat = makeSource ("hat.wav", Format::wav16, 44100.0, 1);

    struct Case
    {
        const char* what;
        bool onTerminal;
        double secondsPerLook;   ///< how far the clock has moved each time it is read
        const char* progress;
    };

    // With steps of 0.4 the clock reads 0.4, 0.8, 1.2 and so on; the file reading still falls
    // within the first second and stays silent, while the conversion is reported. With steps of 5
    // s any two looks are already more than a second apart, so the reading is reported as well. A
    // clock that stands still or a missing terminal gives no lines.
    const Case cases[] = {
        { "a second passes midway", true, 0.4,
          "tolva: Bank 1: 1 of 2 samples converted\ntolva: Bank 1: 2 of 2 samples converted\n" },
        { "slow from the start", true, 5.0,
          "tolva: read 1 of 2 files\ntolva: read 2 of 2 files\n"
          "tolva: Bank 1: 1 of 2 samples converted\ntolva: Bank 1: 2 of 2 samples converted\n" },
        { "quick", true, 0.0, "" },
        { "not a terminal", false, 5.0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::ostringstream out, err;
        auto seconds = 0.0;
        // The clock moves when it is read and not with real time, which makes the result
        // independent of the speed of the machine. It starts again from 0 in each case.
        Vesk::Cli::Console console { out, err, c.onTerminal, [&] { return seconds += c.secondsPerLook; } };

        const auto status = Vesk::Cli::runTolva ({ "export", "--out", temp.getChildFile ("card").getFullPathName(),
                                                   kick.getFullPathName(), hat.getFullPathName() },
                                                 console);

        EXPECT_EQ (status, Vesk::Cli::success);
        EXPECT_EQ (out.str(), "");
        // Progress goes to the error stream, so the standard output stays empty in every case.
        EXPECT_EQ (err.str(), c.progress);
    }
}

//==============================================================================
namespace
{
    /** Sets an environment variable for the programs run until the end of the scope. */
    struct ScopedEnvironment
    {
        // A child process inherits the environment at the fork, so the variable reaches the
        // programs started while this object lives. Just the pointer to the name is kept, so the
        // name must outlive the object; setenv makes its own copy of the value.
        ScopedEnvironment (const char* name, const juce::String& value) : variable (name)
        {
            setenv (name, value.toRawUTF8(), 1);
        }

        // The variable is removed and not set back to an earlier value.
        ~ScopedEnvironment()    { unsetenv (variable); }

        const char* variable;
    };

    // 128 + 9 = 137, the form in which runProgram reports a program ended by this signal.
    constexpr int killedStatus = 128 + SIGKILL;

    // One point at which the export is cut off, with the state expected afterwards. The findings
    // show that the named step has not been done yet: at "swap out 2" channel 1 is already in
    // place and channels 2, 3 and info.txt are still to come.
    struct KillStep
    {
        const char* step;
        bool newBankWins;           ///< the journal was whole when the process died
        // A null pointer means that the card must need no repair; the test then skips the checks
        // on the wording of the report.
        const char* finding;        ///< what tolva check says of the staging folder left; none when none was left
    };

    const char* const rolledBack = "export of Bank 5 cut off before its new bank was whole: --fix removes it, Bank 5 stays as it was";

    // The new bank fills channels 1 to 3 over an old one of channels 1 and 2.
    const KillStep killSteps[] = {
        { "stage folder", false, nullptr },
        { "stage 2", false, rolledBack },
        { "stage info.txt", false, rolledBack },
        { "journal", false, rolledBack },
        { "swap out 1", true, "export of Bank 5 cut off while swapping in: --fix finishes it, putting in the new channels 1, 2, 3 and info.txt" },
        { "swap in 1", true, "export of Bank 5 cut off while swapping in: --fix finishes it, putting in the new channels 1, 2, 3 and info.txt" },
        { "swap out 2", true, "export of Bank 5 cut off while swapping in: --fix finishes it, putting in the new channels 2, 3 and info.txt" },
        { "swap in 3", true, "export of Bank 5 cut off while swapping in: --fix finishes it, putting in the new channel 3 and info.txt" },
        { "swap in info.txt", true, "export of Bank 5 cut off while swapping in: --fix finishes it, putting in the new info.txt" },
        { "remove old", true, "export of Bank 5 cut off while removing the old bank: --fix removes what is left of it" },
    };

    // The three ways a user may meet a card with an unfinished export. Repairing and opening must
    // give the old or the new bank depending on the step; exporting again must give the new one in
    // every case.
    enum class Recovery { checkFix, exportAgain, openBank };
}

// Runs 10 steps with 3 recoveries on 2 cards, 60 killed exports in all, each on a card laid out
// anew.
TEST_F (TolvaCommand, AnExportKilledAtAnyStepLeavesAWholeBankOnceFinished)
{
    const juce::StringArray newFiles { makeSource ("a.wav", Format::wav16).getFullPathName(),
                                       makeSource ("b.flac", Format::flac16).getFullPathName(),
                                       makeSource ("c.wav", Format::wav24, 96000.0).getFullPathName() };
    auto oldBank = bankOf ({ makeSource ("kick.wav", Format::wav16), makeSource ("hat.wav", Format::wav16, 22050.0) });
    oldBank.numberText = "5";
    oldBank.name = "Old";
    // Bank 6 and the notes file on the card take no part in the export. They are in the snapshots,
    // so a recovery that touched them would fail.
    auto otherBank = bankOf ({ makeSource ("tom.wav", Format::wav16) });
    otherBank.numberText = "6";

    MountedCard exfat (MountedCard::FileSystem::exfat, 16);
    ASSERT_EQ (exfat.error(), "") << "the exFAT card cannot be mounted";

    struct Card { const char* what; juce::File folder; MountedCard* mounted; };
    // The pointer is null for the ordinary folder, which cannot be mounted again; the test asks
    // for it before remounting.
    const Card cards[] = { { "temporary folder", temp.getChildFile ("card"), nullptr },
                           { "exFAT", exfat.folder(), &exfat } };

    for (const auto& card : cards)
    {
        SCOPED_TRACE (card.what);
        const auto bankFolder = card.folder.getChildFile ("Bank 5");
        auto exportArguments = juce::StringArray { "export", "--number", "5", "--name", "Fat2", "--out", card.folder.getFullPathName() };
        exportArguments.addArray (newFiles);

        // Brings the card back to the same old state before every run. An ASSERT inside the lambda
        // leaves just the lambda and not the test.
        const auto layOutOldCard = [&]
        {
            // The mount point itself cannot be removed while the card is mounted, so the loop
            // below clears whatever is still inside it.
            card.folder.deleteRecursively();
            card.folder.createDirectory();

            for (const auto& child : card.folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                child.deleteRecursively();

            ASSERT_TRUE (Vesk::exportBank (otherBank, card.folder).wasOk());
            ASSERT_TRUE (Vesk::exportBank (oldBank, card.folder).wasOk());
            ASSERT_TRUE (card.folder.getChildFile ("notes.txt").replaceWithText ("the user's own"));
        };

        // Two snapshots serve as the possible outcomes: the card before the export, and the card
        // after one that ran to its end over the same old bank.
        layOutOldCard();
        const auto oldCard = snapshot (card.folder);
        ASSERT_EQ (tolva (exportArguments, temp.folder).exitStatus, 0);
        const auto newCard = snapshot (card.folder);
        // Makes sure that the new state holds the third channel, which the old bank lacks, so that
        // the two outcomes can be told apart.
        ASSERT_EQ (newCard.count ("Bank 5/3/c.wav"), 1u);

        for (const auto& k : killSteps)
        {
            for (const auto recovery : { Recovery::checkFix, Recovery::exportAgain, Recovery::openBank })
            {
                SCOPED_TRACE (juce::String ("killed at ") + k.step + ", then "
                              + (recovery == Recovery::checkFix ? "check --fix" : recovery == Recovery::exportAgain ? "export again" : "open"));
                layOutOldCard();

                {
                    // The inner scope ends the variable before the recovery starts. Otherwise the
                    // programs run next would be killed at the same step.
                    const ScopedEnvironment killAt ("TOLVA_EXPORT_KILL_AT", k.step);
                    EXPECT_EQ (tolva (exportArguments, temp.folder).exitStatus, killedStatus);
                }

                // What the device holds, not what the system kept of it.
                if (card.mounted != nullptr)
                {
                    ASSERT_EQ (card.mounted->mountAgain(), "");
                }

                // The journal decides the outcome. Before it is whole, the old bank stays; from
                // the first swap on, the new files are all staged and the export can be finished.
                const auto expected = k.newBankWins ? newCard : oldCard;

                if (recovery == Recovery::checkFix)
                {
                    // The plain check runs first and must leave the staging folder alone, since
                    // the fix that follows has to report the same finding with its outcome added.
                    const auto checked = tolva ({ "check", card.folder.getFullPathName() }, temp.folder);
                    const auto fixed = tolva ({ "check", "--fix", card.folder.getFullPathName() }, temp.folder);
                    const auto outcome = juce::String (k.newBankWins ? ": finished" : ": removed");

                    if (k.finding != nullptr)
                    {
                        EXPECT_EQ (checked.exitStatus, 1);
                        EXPECT_EQ (lines (checked.out)[0], juce::String (".Bank 5.tolva-staging: ") + k.finding);
                        EXPECT_EQ (lines (fixed.out)[0], juce::String (".Bank 5.tolva-staging: ") + k.finding + outcome);
                        EXPECT_TRUE (lines (fixed.out)[lines (fixed.out).size() - 1].endsWith ("no problems, 1 fixed")) << fixed.out;
                    }

                    // These two checks also hold for the step without a finding, where the fix has
                    // nothing to repair and must still succeed.
                    EXPECT_EQ (fixed.exitStatus, 0) << fixed.out;
                    EXPECT_TRUE (snapshot (card.folder) == expected);
                }
                else if (recovery == Recovery::exportAgain)
                {
                    // An export over an unfinished one ends with the new bank whichever side the
                    // journal was on.
                    EXPECT_EQ (tolva (exportArguments, temp.folder).exitStatus, 0);
                    EXPECT_TRUE (snapshot (card.folder) == newCard);
                }
                else
                {
                    // Reading a bank settles an unfinished export as well, so the call has to come
                    // before the snapshot, which must show no staging folder.
                    EXPECT_TRUE (Vesk::readBank (bankFolder).isBank);
                    EXPECT_TRUE (snapshot (card.folder) == expected);
                }
            }
        }
    }
}

TEST_F (TolvaCommand, ABatchStopsAtTheBankThatDoesNotFitAndLeavesItAndTheRestAsTheyWere)
{
    MountedCard tmpfs (MountedCard::FileSystem::tmpfs, 8);
    ASSERT_EQ (tmpfs.error(), "") << "the tmpfs card cannot be mounted";
    const auto card = tmpfs.folder();

    const auto kits = temp.getChildFile ("kits");
    // A sample of 12000 frames in one channel of 16 bits takes about 24 kB, so this kit fits
    // easily in the space left below.
    const auto small = makeSource ("kick.wav", Format::wav16, 44100.0, 1, kits.getChildFile ("A Small"));
    makeSource ("tom.wav", Format::wav16, 44100.0, 1, kits.getChildFile ("C Small"));

    ASSERT_TRUE (kits.getChildFile ("B Large").createDirectory().wasOk());

    for (int i = 1; i <= 8; ++i)
        TestFixtures::writeWav (kits.getChildFile ("B Large/loop" + juce::String (i) + ".wav"),
                                TestFixtures::makeNoise (2, 96000, 0.5f, i), 48000.0);

    // Banks 6 and 7 hold earlier banks; the second and third of the batch would replace them.
    for (const auto* number : { "6", "7" })
    {
        auto earlier = bankOf ({ small });
        earlier.numberText = number;
        ASSERT_TRUE (Vesk::exportBank (earlier, card).wasOk());
    }

    ASSERT_TRUE (card.getChildFile ("notes.txt").replaceWithText ("the user's own"));
    // The card is filled after the earlier banks are on it, and the snapshot follows, so whatever
    // the filling put there counts as the state before.
    ASSERT_EQ (tmpfs.fillLeaving (600 * 1024), "");
    const auto before = snapshot (card);

    const auto run = tolva ({ "export", "--batch", "kits", "--out", card.getFullPathName(), "--number", "5" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_TRUE (run.err.startsWith ("tolva: Export fail. Card full: ")) << run.err;
    EXPECT_TRUE (run.err.endsWith (" MB more needed for " + card.getFullPathName() + "/Bank 6\n")) << run.err;
    // The third kit would fit, but the batch stops at the first bank that does not, so Bank 7
    // keeps its earlier content too.
    EXPECT_EQ (run.out, "1 of 3 banks written in '" + card.getFullPathName() + "' (Bank 5); left as they were: Bank 6, Bank 7\n");

    auto expected = before;
    auto firstBank = bankOf ({ small });
    firstBank.numberText = "5";
    firstBank.name = "A Small";
    // The one bank that fits is exported alone into another folder, and its entries are then laid
    // over the snapshot from before. The result describes the whole card: Bank 5 new, the rest
    // unchanged.
    const auto alone = temp.getChildFile ("alone");
    ASSERT_TRUE (Vesk::exportBank (firstBank, alone).wasOk());

    for (const auto& [path, content] : snapshot (alone))
        expected[path] = content;

    EXPECT_TRUE (snapshot (card) == expected) << TestFixtures::relativePaths (card).joinIntoString (", ");
}

TEST_F (TolvaCommand, ABankWrittenOnExfatChecksCleanAndReadsBack)
{
    MountedCard exfat (MountedCard::FileSystem::exfat, 16);
    ASSERT_EQ (exfat.error(), "") << "the exFAT card cannot be mounted";
    const auto card = exfat.folder().getFullPathName();
    makeSource ("kick.wav", Format::wav24, 96000.0);
    makeSource ("snare.flac", Format::flac16);

    // Written twice: the second export swaps its bank in over the first.
    ASSERT_EQ (tolva ({ "export", "--number", "9", "--name", "Old", "--out", card, "kick.wav" }, temp.folder).exitStatus, 0);
    // "09" must name the same Bank 9 as the first export, or a second folder would appear. The
    // bank name has 7 characters in 9 bytes of UTF-8, so it passes just because the limit of 8
    // counts characters, and "Snare Dr" uses all 8.
    const auto run = tolva ({ "export", "--number", "09", "--name", juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9 kit"),
                              "--sample-name", "2=Snare Dr", "--out", card, "kick.wav", "snare.flac" }, temp.folder);
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    // Mounting again makes the following checks read what was really stored on the card.
    ASSERT_EQ (exfat.mountAgain(), "");

    const auto checked = tolva ({ "check", card }, temp.folder);
    EXPECT_EQ (checked.exitStatus, 0) << checked.out;
    EXPECT_EQ (checked.out, "1 bank, 2 samples checked: no problems\n");

    const auto read = Vesk::readBank (exfat.folder().getChildFile ("Bank 9"));
    EXPECT_EQ (read.bank.name, juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9 kit"));
    EXPECT_EQ (read.bank.channel (1).name, "kick");
    EXPECT_EQ (read.bank.channel (2).name, "Snare Dr");
    // The bank folder, two channel folders, two samples and info.txt make 6 entries. A staging
    // folder or a sample left from the first export would raise the count.
    EXPECT_EQ (TestFixtures::relativePaths (exfat.folder()).size(), 6);
}

//==============================================================================
TEST_F (TolvaCommand, InfoTellsWhatLoadingSeesAsJson)
{
    const auto stereo = makeSource ("Loop One.wav", Format::wav24, 96000.0, 2);
    const auto silence = temp.getChildFile ("quiet.wav");
    // A file of pure silence has a peak of 0, for which no level in decibels exists.
    juce::AudioBuffer<float> quiet (1, 4410);
    quiet.clear();
    TestFixtures::writeWav (silence, quiet, 44100.0);
    ASSERT_TRUE (temp.getChildFile ("notes.wav").replaceWithText ("a shopping list"));

    // Two files load and two do not. The status is 1 as soon as one is refused, yet the output
    // still has an entry for each of the four, in the order given.
    const auto run = tolva ({ "info", "--json", "Loop One.wav", "quiet.wav", "notes.wav", "missing.flac" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.err, "");

    const auto jsonFile = temp.getChildFile ("info.json");
    ASSERT_TRUE (jsonFile.replaceWithText (run.out));
    // A second JSON parser, independent of JUCE, has to accept the output too.
    const auto checked = runProgram ("python3", { "-m", "json.tool", jsonFile.getFullPathName() }, temp.folder);
    EXPECT_EQ (checked.exitStatus, 0) << checked.err;

    const auto parsed = juce::JSON::parse (run.out);
    ASSERT_TRUE (parsed.isArray()) << run.out;
    ASSERT_EQ (parsed.size(), 4);

    const auto loaded = Vesk::loadSample (stereo);
    ASSERT_TRUE (loaded.wasOk());
    const auto& sample = *loaded.sample;
    const auto& first = parsed[0];

    EXPECT_EQ (first["file"].toString(), "Loop One.wav");
    EXPECT_TRUE ((bool) first["loaded"]);
    EXPECT_EQ (first["container"].toString(), "WAV");
    EXPECT_EQ (first["encoding"].toString(), "24-bit PCM");
    EXPECT_EQ ((double) first["sample_rate"], 96000.0);
    EXPECT_EQ ((int) first["channels"], 2);
    EXPECT_EQ ((juce::int64) first["frames"], 12000);
    // 12000 frames at 96000 Hz last 0.125 s, a value a double holds exactly.
    EXPECT_DOUBLE_EQ ((double) first["duration"], 0.125);
    // JSON numbers come back as doubles. Narrowing them to float gives the original value if the
    // program printed enough digits, so the comparison can be exact.
    EXPECT_EQ ((float) (double) first["peak"], sample.peak);
    EXPECT_NEAR ((double) first["peak_dbfs"], 20.0 * std::log10 ((double) sample.peak), 1e-9);
    EXPECT_EQ ((float) (double) first["gain"], sample.gain);
    // The gain brings the peak to 0.67 of full scale, so in decibels it is the ratio of 0.67 to
    // the peak. The tolerance allows for the gain being stored as a float.
    EXPECT_NEAR ((double) first["gain_db"], 20.0 * std::log10 (0.67 / (double) sample.peak), 1e-5);
    EXPECT_EQ (first["sample_name"].toString(), "Loop One");
    // 12000 x 44100 / 96000 is 5512.5, so the result depends on rounding. The test asks the plan
    // the core uses instead of rounding on its own.
    EXPECT_EQ ((juce::int64) first["export_frames"], Vesk::planResampling (12000, 96000.0).numOutputFrames);

    // The silent file has no level, shown as an empty value, and keeps a gain of 1 instead of a
    // division by its peak of 0.
    EXPECT_TRUE (parsed[1]["peak_dbfs"].isVoid());
    EXPECT_EQ ((double) parsed[1]["gain"], 1.0);

    for (const auto& [index, reason] : { std::pair (2, "not an audio file"), std::pair (3, "cannot be opened") })
    {
        EXPECT_FALSE ((bool) parsed[index]["loaded"]);
        EXPECT_EQ (parsed[index]["refused"].toString(), reason);
    }
}

TEST_F (TolvaCommand, InfoPrintsAFieldALineAndExitsZeroWhenAllLoad)
{
    // The values can be worked out by hand: 22050 / 48000 = 0.459 s, a peak of 0.5 is -6.02 dBFS,
    // the gain 0.67 / 0.5 = 1.34 is +2.54 dB, and 22050 x 44100 / 48000 = 20258.4 gives 20258
    // frames.
    TestFixtures::writeWav (temp.getChildFile ("kick.wav"), TestFixtures::makeSine (1, 22050, 48000.0, 100.0, 0.5f), 48000.0);

    const auto run = tolva ({ "info", "kick.wav" }, temp.folder);

    EXPECT_EQ (run.exitStatus, 0);
    EXPECT_EQ (run.err, "");
    EXPECT_EQ (run.out, "Input File     : 'kick.wav'\n"
                        "Format         : WAV, 16-bit PCM\n"
                        "Sample Rate    : 48000 Hz\n"
                        "Channels       : 1\n"
                        "Frames         : 22050\n"
                        "Duration       : 0.459 s\n"
                        "Peak           : -6.02 dBFS\n"
                        "Gain           : +2.54 dB\n"
                        "Sample Name    : kick\n"
                        "Export Frames  : 20258 at 44100 Hz\n");
}

//==============================================================================
namespace
{
    class TolvaCheck : public TolvaCommand
    {
    protected:
        // The base class is constructed first, so its scratch folder exists when this path is
        // made. The folder itself appears with the export in SetUp.
        juce::File card = temp.getChildFile ("card");

        /** A card as the window exports it: Bank 1 with kick in channel 1 and hat in channel 2. */
        void SetUp() override
        {
            auto bank = bankOf ({ makeSource ("kick.wav", Format::wav16, 48000.0), makeSource ("hat.wav", Format::wav16) });
            ASSERT_TRUE (Vesk::exportBank (bank, card).wasOk());
        }

        juce::File onCard (const juce::String& path) const     { return card.getChildFile (path); }

        // Creates missing folders on the way, so a case can place a file anywhere on the card, and
        // replaces a file that is already there.
        void write (const juce::String& path, const juce::MemoryBlock& bytes) const
        {
            onCard (path).getParentDirectory().createDirectory();
            ASSERT_TRUE (onCard (path).replaceWithData (bytes.getData(), bytes.getSize()));
        }

        // Writes the bytes of the text as they are, with no byte order mark, end of line or final
        // zero, since the check looks at exactly these bytes in info.txt.
        void write (const juce::String& path, const juce::String& text) const
        {
            write (path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
    };
}

TEST_F (TolvaCheck, ACleanCardOrBankPassesQuietly)
{
    // The command takes a whole card or a single bank folder, and the count in its summary is the
    // same for both here.
    for (const auto& folder : { juce::String ("card"), juce::String ("card/Bank 1") })
    {
        SCOPED_TRACE (folder);
        const auto run = tolva ({ "check", folder }, temp.folder);

        EXPECT_EQ (run.exitStatus, 0);
        EXPECT_EQ (run.out, "1 bank, 2 samples checked: no problems\n");
        EXPECT_EQ (run.err, "");
    }
}

TEST_F (TolvaCheck, NamesEachKindOfProblem)
{
    using namespace DamagedFiles;
    const auto moduleSample = onCard ("Bank 1/1/kick.wav");
    juce::MemoryBlock goodBytes;
    // The good sample is read before any damage is done, because two cases use its bytes later:
    // one cuts off the last 100, the other adds a second copy to the channel.
    ASSERT_TRUE (moduleSample.loadFileAsData (goodBytes));

    struct Case
    {
        const char* what;
        // Each damage works through the fixture's paths and runs on a card just restored. The
        // captured bytes stay unchanged, so the cases do not depend on each other.
        std::function<void()> damage;
        juce::StringArray findings;
    };

    // One damage can give more than one finding: the float file is reported for its data format
    // and again for its 32 bits. The copied folders Bank 100 and Bank 07 leave Bank 1 in place, so
    // the finding is about the folder name alone.
    const Case cases[] = {
        { "another rate", [&] { write ("Bank 1/1/kick.wav", pcmWav (1, 48000, 16, 100)); },
          { "Bank 1/1/kick.wav: 48000 Hz, not 44100 Hz" } },
        { "stereo", [&] { write ("Bank 1/1/kick.wav", pcmWav (2, 44100, 16, 100)); },
          { "Bank 1/1/kick.wav: 2 channels, not 1" } },
        { "24 bits", [&] { write ("Bank 1/1/kick.wav", pcmWav (1, 44100, 24, 100)); },
          { "Bank 1/1/kick.wav: 24 bits, not 16" } },
        { "float", [&] { write ("Bank 1/1/kick.wav", wavFile ({ riffChunk ("fmt ", wavFormat (3, 1, 44100, 32)),
                                                                 riffChunk ("data", silence (100, 2)) })); },
          { "Bank 1/1/kick.wav: float data, not plain PCM", "Bank 1/1/kick.wav: 32 bits, not 16" } },
        { "not a WAV at all", [&] { write ("Bank 1/1/kick.wav", juce::String ("ID3 and more")); },
          { "Bank 1/1/kick.wav: not a RIFF WAVE file" } },
        { "cut short", [&] { write ("Bank 1/1/kick.wav", cutAfter (goodBytes, goodBytes.getSize() - 100)); },
          { "Bank 1/1/kick.wav: cut short: its data ends before the size its header gives" } },
        { "no data chunk", [&] { write ("Bank 1/1/kick.wav", wavFile ({ riffChunk ("fmt ", wavFormat (1, 1, 44100, 16)) })); },
          { "Bank 1/1/kick.wav: no data chunk" } },
        { "two samples in a channel", [&] { write ("Bank 1/1/snare.wav", goodBytes); },
          { "Bank 1/1: 2 .wav files, the module plays one" } },
        { "an empty channel folder", [&] { onCard ("Bank 1/3").createDirectory(); },
          { "Bank 1/3: no .wav file" } },
        { "a long sample name", [&] { onCard ("Bank 1/1/kick.wav").moveFileTo (onCard ("Bank 1/1/kickdrum1.wav")); },
          { "Bank 1/1/kickdrum1.wav: sample name \"kickdrum1\" is longer than 8 characters" } },
        { "a bank past 99", [&] { onCard ("Bank 1").copyDirectoryTo (onCard ("Bank 100")); },
          { "Bank 100: not a bank folder: the module reads Bank 1 to Bank 99" } },
        { "a bank number with a leading zero", [&] { onCard ("Bank 1").copyDirectoryTo (onCard ("Bank 07")); },
          { "Bank 07: not a bank folder: the module reads Bank 1 to Bank 99" } },
        { "a channel past 8", [&] { onCard ("Bank 1/2").copyDirectoryTo (onCard ("Bank 1/9")); },
          { "Bank 1/9: not a channel folder: the module reads 1 to 8" } },
        { "a line break in the bank name", [&] { write ("Bank 1/info.txt", juce::String ("Drums\n")); },
          { "Bank 1/info.txt: holds a line break" } },
        { "a bank name that is not UTF-8", [&] { write ("Bank 1/info.txt", juce::MemoryBlock ("Dr\xfcms", 5)); },
          { "Bank 1/info.txt: not UTF-8 text" } },
        { "a long bank name", [&] { write ("Bank 1/info.txt", juce::String ("Drum Kit 1")); },
          { "Bank 1/info.txt: bank name \"Drum Kit 1\" is longer than 8 characters" } },
        { "no bank name", [&] { onCard ("Bank 1/info.txt").deleteFile(); },
          { "Bank 1/info.txt: missing: it holds the bank's name" } },
        { "an AppleDouble file", [&] { write ("Bank 1/1/._kick.wav", juce::String ("Mac")); },
          { "Bank 1/1/._kick.wav: hidden AppleDouble file, confuses the module" } },
        { "a Finder file on the card", [&] { write (".DS_Store", juce::String ("Mac")); },
          { ".DS_Store: hidden Finder file, confuses the module" } },
        { "no bank at all", [&] { onCard ("Bank 1").moveFileTo (onCard ("Backup")); },
          { "card: no bank folders (Bank 1 to Bank 99)" } },
    };

    // The copy lies beside the card and not in it, so that it is not checked along with it.
    const auto clean = temp.getChildFile ("clean");
    ASSERT_TRUE (card.copyDirectoryTo (clean));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (card.deleteRecursively() && clean.copyDirectoryTo (card));
        c.damage();

        const auto run = tolva ({ "check", "card" }, temp.folder);

        EXPECT_EQ (run.exitStatus, 1);
        EXPECT_EQ (run.err, "");
        // The last line is the summary and is taken off; the rest must be the findings and nothing
        // more, in the same order.
        auto found = lines (run.out);
        const auto summary = found[found.size() - 1];
        found.remove (found.size() - 1);
        EXPECT_EQ (found.joinIntoString ("\n"), c.findings.joinIntoString ("\n"));
        EXPECT_TRUE (summary.endsWith (": " + juce::String (c.findings.size()) + (c.findings.size() == 1 ? " problem" : " problems")))
            << summary;
    }
}

TEST_F (TolvaCheck, FixRemovesTheHiddenFilesAndTouchesNothingElse)
{
    // Taken before the hidden files are added, so equality after the fix means that these were
    // removed and no other file was changed.
    const auto clean = snapshot (card);
    write (".DS_Store", juce::String ("Mac"));
    write ("._Bank 1", juce::String ("Mac"));
    write ("Bank 1/.DS_Store", juce::String ("Mac"));
    write ("Bank 1/2/._hat.wav", juce::String ("Mac"));

    const auto fixed = tolva ({ "check", "--fix", "card" }, temp.folder);

    EXPECT_EQ (fixed.exitStatus, 0);
    EXPECT_EQ (fixed.err, "");
    // Each finding stays in the output with its outcome added. The summary counts what is still
    // wrong apart from what was fixed, and with no problem left the status is 0.
    EXPECT_EQ (fixed.out, "._Bank 1: hidden AppleDouble file, confuses the module: removed\n"
                          ".DS_Store: hidden Finder file, confuses the module: removed\n"
                          "Bank 1/.DS_Store: hidden Finder file, confuses the module: removed\n"
                          "Bank 1/2/._hat.wav: hidden AppleDouble file, confuses the module: removed\n"
                          "1 bank, 2 samples checked: no problems, 4 fixed\n");
    EXPECT_TRUE (snapshot (card) == clean);

    write ("Bank 1/1/._kick.wav", juce::String ("Mac"));
    // A sample at the wrong rate is a problem that --fix reports but does not change, so the
    // status stays 1 while the hidden file beside it is still removed.
    write ("Bank 1/2/hat.wav", DamagedFiles::pcmWav (1, 48000, 16, 100));
    const auto withProblem = snapshot (card);
    // The bank folder is given instead of the card, yet the findings still begin with "Bank 1/".
    const auto left = tolva ({ "check", "--fix", "card/Bank 1" }, temp.folder);

    EXPECT_EQ (left.exitStatus, 1);
    EXPECT_EQ (left.out, "Bank 1/1/._kick.wav: hidden AppleDouble file, confuses the module: removed\n"
                         "Bank 1/2/hat.wav: 48000 Hz, not 44100 Hz\n"
                         "1 bank, 2 samples checked: 1 problem, 1 fixed\n");

    auto expected = withProblem;
    // The expected state is the damaged one without the hidden file; the sample at the wrong rate
    // must keep its bytes.
    expected.erase ("Bank 1/1/._kick.wav");
    EXPECT_TRUE (snapshot (card) == expected);
}

//==============================================================================
namespace
{
    /** A drum hit of this program's tests: silence, a decaying hit from
        frame onset, then silence again. */
    juce::File writeDrum (const juce::File& file, int onset, double frequency)
    {
        // The hit runs from the onset to frame 24000 of 30000, with exact zeros on both sides, and
        // is louder on the left (0.8) than on the right (0.5), so the mono choice matters. The
        // decay of 0.04 s equals 1764 frames. At the onset the sine is 0, so the first audible
        // frame comes a little later.
        const auto audio = TestFixtures::makeSignal (2, 30000, [&] (int channel, int frame)
        {
            if (frame < onset || frame >= 24000)
                return 0.0f;

            const auto t = (double) (frame - onset) / 44100.0;
            return (float) ((channel == 0 ? 0.8 : 0.5) * std::exp (-t / 0.04)
                            * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
        });

        TestFixtures::writeWav (file, audio, 44100.0, 24);
        return file;
    }
}

TEST_F (TolvaCommand, ExportEditsEverySampleAsThePlainStepsDo)
{
    // The two onsets differ, so a trim found for one sample and used for both would be noticed.
    const juce::File drums[] = { writeDrum (temp.getChildFile ("kick.wav"), 3000, 90.0),
                                 writeDrum (temp.getChildFile ("snare.wav"), 7000, 330.0) };

    struct Case
    {
        juce::StringArray flags;
        Vesk::SampleEdits edits;
        // Empty when the case does not trim; otherwise the number of decibels below the peak that
        // the flag stands for.
        std::optional<double> trimDb;
        Vesk::ConversionOptions options;
    };

    Vesk::SampleEdits everything;
    everything.fadeInMs = 1.0;
    everything.fadeOutMs = 100.0;
    everything.gainDb = -3.5;
    everything.reverse = true;

    Vesk::ConversionOptions hqMix;
    hqMix.resampler = Vesk::ConversionOptions::Resampler::highQuality;
    hqMix.mono = Vesk::ConversionOptions::MonoSource::mix;

    // The flag without a value is expected to act like 50 dB. The last case uses the same edits
    // without a trim, together with conversion options that are not the defaults.
    const Case cases[] = {
        { { "--trim-silence" }, {}, 50.0, {} },
        { { "--trim-silence=20", "--reverse" }, [] { Vesk::SampleEdits e; e.reverse = true; return e; }(), 20.0, {} },
        { { "--fade-in", "1", "--fade-out=100", "--gain", "-3.5", "--reverse", "--trim-silence=40" }, everything, 40.0, {} },
        { { "--fade-in", "1", "--fade-out=100", "--gain", "-3.5", "--reverse", "--resampler", "high-quality", "--mono", "mix" },
          everything, std::nullopt, hqMix },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags.joinIntoString (" "));
        // A new folder for each case, so that no sample of an earlier case can be compared by
        // mistake.
        const auto card = temp.getChildFile ("card").getNonexistentSibling();
        ASSERT_TRUE (card.createDirectory().wasOk());

        juce::StringArray arguments { "export", "--out", card.getFullPathName() };
        arguments.addArray (c.flags);
        arguments.addArray ({ "kick.wav", "snare.wav" });

        const auto run = tolva (arguments, temp.folder);
        ASSERT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_EQ (run.err, "");

        for (int channel = 1; channel <= 2; ++channel)
        {
            const auto sample = Vesk::loadSample (drums[channel - 1]).sample;
            ASSERT_NE (sample, nullptr);
            auto edits = c.edits;

            if (c.trimDb)
            {
                // The trim is found separately for each sample and depends on the conversion
                // options too, so the options of the case are passed on.
                const auto trim = Vesk::findSilenceTrim (*sample, *c.trimDb, c.options);
                ASSERT_TRUE (trim.has_value());
                // The cut may lie up to 44 frames from the true onset, about 1 ms at 44100 Hz.
                // This checks the trim against the known signal, while the byte comparison below
                // just shows that both paths use the same trim.
                EXPECT_LE (std::abs (trim->startFrame - (channel == 1 ? 3000 : 7000)), 44);
                edits.startFrame = trim->startFrame;
                edits.endFrame = trim->endFrame;
            }

            const auto expected = temp.getChildFile ("expected.wav");
            // The expected file is made by separate test code instead of the core's export. The
            // dither seed is the channel number, so the random part matches byte for byte and
            // differs between channels.
            EditReference::writeEditedOnePass (*sample, edits, c.options.withDitherSeed ((juce::uint32) channel), expected);
            ConversionReference::expectSameBytes (card.getChildFile ("Bank 1/" + juce::String (channel) + "/"
                                                                     + (channel == 1 ? "kick" : "snare") + ".wav"),
                                                  expected);
        }
    }
}

TEST_F (TolvaCommand, ABatchWithEditsWritesWhatTheCoreWritesAndALimitedGainIsTold)
{
    const auto kits = temp.getChildFile ("kits");
    const auto a = makeSource ("kick.wav", Format::wav24, 96000.0, 2, kits.getChildFile ("Kit A"));
    const auto b = makeSource ("hat.flac", Format::flac16, 48000.0, 1, kits.getChildFile ("Kit B"));

    // Normalising brings the peak to 0.67, so full scale leaves room for about 3.5 dB. 9 dB more
    // would take the peak to about 1.9, which is why the gain is limited for both kits.
    const auto run = tolva ({ "export", "--batch", "kits", "--out", "card", "--gain", "9", "--fade-out", "5", "--reverse" },
                            temp.folder);
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    // A limited gain is a notice and not a failure: the text goes to the error stream, once for
    // each channel concerned, and the status stays 0.
    EXPECT_EQ (lines (run.err), (juce::StringArray { "tolva: Bank 1, channel 1: gain limited to the most that keeps the peak within full scale",
                                                     "tolva: Bank 2, channel 1: gain limited to the most that keeps the peak within full scale" }));

    Vesk::SampleEdits edits;
    // The core is given the full 9 dB as well, so the comparison also shows that it applies the
    // same limit.
    edits.gainDb = 9.0;
    edits.fadeOutMs = 5.0;
    edits.reverse = true;

    auto kitA = bankOf ({ a }), kitB = bankOf ({ b });
    kitA.name = "Kit A";
    kitB.name = "Kit B";
    kitB.numberText = "2";
    // Kit A keeps the default bank number 1; with no --number given the batch starts there and Kit
    // B follows as 2.
    kitA.channel (1).edits = kitB.channel (1).edits = edits;
    expectCoresExport (temp.getChildFile ("card"), { kitA, kitB });
}

TEST_F (TolvaCommand, EditValuesThatAreNoNumbersAreRefusedBeforeAnythingIsRead)
{
    makeSource ("kick.wav", Format::wav16);
    const auto before = snapshot (temp.folder);

    // "-3" is taken as the value of --fade-in and not as another option, so the message can be
    // about its range. A trim of 0 dB is refused because the number must be above 0.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "--fade-in", "-3" }, "tolva: --fade-in takes milliseconds, 0 or more, not '-3'" },
        { { "--fade-out", "long" }, "tolva: --fade-out takes milliseconds, 0 or more, not 'long'" },
        { { "--gain", "6dB" }, "tolva: --gain takes decibels, not '6dB'" },
        { { "--trim-silence=0" }, "tolva: --trim-silence=DB takes the decibels below the peak, a number above 0, not '0'" },
        { { "--reverse=yes" }, "tolva: option '--reverse' doesn't allow an argument" },
    };

    for (const auto& [flags, message] : cases)
    {
        SCOPED_TRACE (flags.joinIntoString (" "));
        // The flags go between the command and a source that exists and loads, so the refusal can
        // come from nothing but the flag.
        auto arguments = flags;
        arguments.insert (0, "export");
        arguments.add ("kick.wav");
        const auto run = tolva (arguments, temp.folder);

        EXPECT_EQ (run.exitStatus, 2);
        EXPECT_TRUE (run.err.startsWith (message)) << run.err;
        EXPECT_TRUE (snapshot (temp.folder) == before);
    }
}

TEST_F (TolvaCommand, InfoTellsWhereTheTrimWouldCut)
{
    const auto kick = writeDrum (temp.getChildFile ("kick.wav"), 3000, 90.0);
    juce::AudioBuffer<float> quiet (1, 4410);
    quiet.clear();
    TestFixtures::writeWav (temp.getChildFile ("quiet.wav"), quiet, 44100.0);

    const auto sample = Vesk::loadSample (kick).sample;
    ASSERT_NE (sample, nullptr);
    // The limits are taken from the core with the same 30 dB, so the test compares how they are
    // reported and not where they lie.
    const auto trim = Vesk::findSilenceTrim (*sample, 30.0, {});
    ASSERT_TRUE (trim.has_value());

    // A silent file gives no trim, but that is no error: it has a line of its own and the status
    // is 0.
    const auto text = tolva ({ "info", "--trim-silence=30", "kick.wav", "quiet.wav" }, temp.folder);
    EXPECT_EQ (text.exitStatus, 0) << text.err;
    EXPECT_TRUE (lines (text.out).contains ("Trim Silence   : frames " + juce::String (trim->startFrame) + " to "
                                            + juce::String (trim->endFrame) + " ("
                                            + juce::String ((double) trim->startFrame / 44100.0, 3) + " s to "
                                            + juce::String ((double) trim->endFrame / 44100.0, 3) + " s)")) << text.out;
    EXPECT_TRUE (lines (text.out).contains ("Trim Silence   : nothing to trim")) << text.out;

    const auto json = tolva ({ "info", "--json", "--trim-silence=30", "kick.wav", "quiet.wav" }, temp.folder);
    const auto parsed = juce::JSON::parse (json.out);
    ASSERT_EQ (parsed.size(), 2) << json.out;
    EXPECT_EQ ((juce::int64) parsed[0]["trim_start_frame"], trim->startFrame);
    EXPECT_EQ ((juce::int64) parsed[0]["trim_end_frame"], trim->endFrame);
    EXPECT_DOUBLE_EQ ((double) parsed[0]["trim_end_seconds"], (double) trim->endFrame / 44100.0);
    // With the option given, a file without a trim has the field with an empty value. Without the
    // option the field is absent, as the last check shows.
    EXPECT_TRUE (parsed[1]["trim_start_frame"].isVoid());

    const auto plain = tolva ({ "info", "--json", "kick.wav" }, temp.folder);
    EXPECT_FALSE (juce::JSON::parse (plain.out)[0].hasProperty ("trim_start_frame"));
}

//==============================================================================
namespace
{
    constexpr double loopRate = 44100.0;

    /** Decaying bursts of 1 kHz, each starting at 0 on its frame, on both channels. */
    juce::File writeClickLoop (const juce::File& file, const std::vector<int>& hitFrames, int numFrames)
    {
        // The bursts are added up, so the tail of one runs on under the next. Each decays with a
        // time constant of 0.03 s, or 1323 frames. An empty list of hits gives plain silence,
        // which the test of refusals uses.
        TestFixtures::writeWav (file, TestFixtures::makeSignal (2, numFrames, [&] (int, int frame)
        {
            auto value = 0.0;

            for (const auto hit : hitFrames)
                if (frame >= hit)
                    value += 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (frame - hit) / loopRate)
                             * std::exp (-(frame - hit) / (0.03 * loopRate));

            return (float) value;
        }), loopRate, 16);
        return file;
    }

    /** The bank whose slots hold these regions of the loop as plain edits. */
    Vesk::Bank bankOfRegions (const juce::File& loop, const std::vector<juce::int64>& cuts, double fadeOutMs,
                              Vesk::SampleEdits::NormaliseOn normaliseOn, int number)
    {
        const auto loaded = Vesk::loadSample (loop);
        EXPECT_TRUE (loaded.wasOk());
        Vesk::Bank bank;
        bank.numberText = juce::String (number);

        // Just the first eight cuts get a slot, but the list may be longer: with ten cuts the
        // eighth region still ends at the ninth cut and does not run on to the end of the loop.
        for (size_t i = 0; i < cuts.size() && i < 8; ++i)
        {
            Vesk::SampleEdits edits;
            edits.startFrame = cuts[i];
            // The last cut has no successor, so its end stays empty and the region runs to the end
            // of the source.
            edits.endFrame = i + 1 < cuts.size() ? std::optional<juce::int64> (cuts[i + 1]) : std::nullopt;
            edits.fadeOutMs = fadeOutMs;
            edits.normaliseOn = normaliseOn;
            bank.slots[i] = { loaded.sample, Vesk::numberedName (loaded.sample->derivedName, (int) i + 1), edits };
        }

        return bank;
    }
}

TEST_F (TolvaCommand, SliceListsTheCutsAndExportsTheBankOfTheSameRegionsAsPlainEdits)
{
    const std::vector<int> hits { 2205, 13000, 24500, 40000 };
    const auto loop = writeClickLoop (temp.getChildFile ("loop.wav"), hits, 60000);

    // The cuts that info reports are used below to build the expected bank, so the test also shows
    // that info and export cut at the same frames.
    const auto info = tolva ({ "info", "--slice", "onsets", "--json", "loop.wav" }, temp.folder);
    ASSERT_EQ (info.exitStatus, 0) << info.err;
    const auto json = juce::JSON::parse (info.out);
    ASSERT_EQ (json["cuts"].size(), 4) << info.out;
    std::vector<juce::int64> cuts;

    for (int i = 0; i < 4; ++i)
    {
        const auto frame = (juce::int64) json["cuts"][i]["frame"];
        // A cut may lie on the hit or up to 88 frames before it, about 2 ms at 44100 Hz, but not
        // after it, where it would take away the start of the burst.
        EXPECT_TRUE (frame <= hits[(size_t) i] && frame >= hits[(size_t) i] - 88) << frame;
        EXPECT_DOUBLE_EQ ((double) json["cuts"][i]["seconds"], (double) frame / loopRate);
        cuts.push_back (frame);
    }

    const auto onsets = tolva ({ "export", "--slice", "onsets", "loop.wav", "--number", "2", "--out", "onsets" }, temp.folder);
    EXPECT_EQ (onsets.exitStatus, 0) << onsets.err;
    // With no options for fade or levels, the regions get a fade out of 3 ms and are normalised on
    // the whole source.
    expectCoresExport (temp.getChildFile ("onsets"), { bankOfRegions (loop, cuts, 3.0, Vesk::SampleEdits::NormaliseOn::wholeSource, 2) });

    // Three equal parts of 60000 frames begin at 0, 20000 and 40000. Both slice options are set
    // away from the defaults seen above: no fade, and a level found for each cut by itself.
    const auto parts = tolva ({ "export", "--slice", "3", "--slice-fade", "0", "--slice-levels", "each", "loop.wav", "--out", "parts" },
                              temp.folder);
    EXPECT_EQ (parts.exitStatus, 0) << parts.err;
    expectCoresExport (temp.getChildFile ("parts"), { bankOfRegions (loop, { 0, 20000, 40000 }, 0.0, Vesk::SampleEdits::NormaliseOn::cut, 1) });

    // 60000 frames at 441 BPM make 10 slices of a beat (6000 frames): two find no channel.
    const auto beats = tolva ({ "export", "--slice", "441:1", "loop.wav", "--out", "beats" }, temp.folder);
    EXPECT_EQ (beats.exitStatus, 0) << beats.err;
    EXPECT_EQ (beats.err, "tolva: 2 of 10 slices left out: a bank has 8 channels\n");
    std::vector<juce::int64> beatCuts;

    // All ten cuts are passed on although a bank has eight channels. The ninth, at 48000, is
    // needed as the end of the eighth region.
    for (juce::int64 k = 0; k < 10; ++k)
        beatCuts.push_back (k * 6000);

    expectCoresExport (temp.getChildFile ("beats"), { bankOfRegions (loop, beatCuts, 3.0, Vesk::SampleEdits::NormaliseOn::wholeSource, 1) });
}

TEST_F (TolvaCommand, SliceRefusesWhatItCannotCutAndWritesNothing)
{
    writeClickLoop (temp.getChildFile ("loop.wav"), { 1000 }, 20000);
    writeClickLoop (temp.getChildFile ("silence.wav"), {}, 20000);
    // Noise with an amplitude of 1/32768, a single step of a 16-bit sample, is not silence but
    // must not be taken for an onset.
    TestFixtures::writeWav (temp.getChildFile ("dither.wav"), TestFixtures::makeNoise (1, 88200, 1.0f / 32768.0f), 44100.0, 16);

    struct Case
    {
        juce::StringArray arguments;
        int exitStatus;
        const char* err;
    };

    // Options that do not go together or are out of range exit with 2. A loop in which nothing is
    // found is a correct request without a result and exits with 1.
    const Case cases[] = {
        { { "export", "--sensitivity", "0.3", "loop.wav" }, 2, "tolva: --sensitivity goes with --slice\n" },
        { { "info", "--min-gap", "10", "loop.wav" }, 2, "tolva: --min-gap goes with --slice\n" },
        { { "export", "--slice-levels", "each", "loop.wav" }, 2, "tolva: --slice-levels goes with --slice\n" },
        { { "export", "--slice", "4", "--sensitivity", "1", "loop.wav" }, 2, "tolva: --sensitivity and --min-gap go with --slice onsets\n" },
        { { "export", "--slice", "0:1", "loop.wav" }, 2, "tolva: --slice BPM:BEATS takes a tempo from 1 to 999 BPM, not '0:1'\n" },
        { { "info", "--slice", "10000:1", "loop.wav" }, 2, "tolva: --slice BPM:BEATS takes a tempo from 1 to 999 BPM, not '10000:1'\n" },
        { { "export", "--slice", "9", "loop.wav" }, 2, "tolva: --slice N takes a number of parts from 2 to 8, not '9'\n" },
        { { "export", "--slice", "slices", "loop.wav" }, 2, "tolva: --slice takes onsets, a number of parts N or a tempo BPM:BEATS, not 'slices'\n" },
        { { "export", "--slice", "onsets", "--sensitivity", "2", "loop.wav" }, 2, "tolva: --sensitivity takes a number from 0 to 1, not '2'\n" },
        { { "export", "--slice", "onsets", "--slice-fade", "21", "loop.wav" }, 2, "tolva: --slice-fade takes milliseconds from 0 to 20, not '21'\n" },
        { { "export", "--slice", "onsets", "loop.wav", "loop.wav" }, 2, "tolva: --slice takes one LOOP file\n" },
        { { "export", "--slice", "onsets", "--fade-in", "3", "loop.wav" }, 2, "tolva: --slice cuts one LOOP into the slots: --fade-in cannot be given with it\n" },
        { { "export", "--slice", "onsets", "silence.wav" }, 1, "tolva: no onset found\n" },
        { { "info", "--slice", "onsets", "silence.wav" }, 1, "tolva: no onset found\n" },
        { { "export", "--slice", "onsets", "dither.wav" }, 1, "tolva: no onset found\n" },
    };

    const auto before = snapshot (temp.folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = tolva (c.arguments, temp.folder);

        EXPECT_EQ (run.exitStatus, c.exitStatus);
        // Just the first line is compared, since a usage hint may follow it. The line break that
        // splitting took away is added again to match the table.
        EXPECT_EQ (lines (run.err)[0] + "\n", c.err);
        EXPECT_EQ (run.out, "");
        EXPECT_TRUE (snapshot (temp.folder) == before);
    }
}
