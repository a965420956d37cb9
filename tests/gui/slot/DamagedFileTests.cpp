/*
 * Writes malformed WAV, AIFF and MP3 bytes to a temporary folder and loads them into a slot that
 * already holds a good sample. The case tables pair bytes built in memory with the expected
 * outcome, and one shared check runs each case. It tells a load from a refusal by whether the
 * slot's sample object changed. A refused file must leave a status text and the earlier sample's
 * name; a loaded one must also export with the planned frame count. Loading and exporting each run
 * under a watchdog.
 */
#include "bank/card/BankExport.h"
#include "bank/convert/SampleConversion.h"
#include "gui/slot/SampleComponent.h"

#include "DamagedFiles.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <thread>

using namespace DamagedFiles;

namespace
{
    /** Aborts the whole run when a load does not come back in time: a hang
        must fail the test rather than stall it. */
    class HangGuard
    {
    public:
        // The lambda copies what and seconds because the thread goes on using them after the
        // constructor has returned.
        HangGuard (const juce::String& what, int seconds)
            : watchdog ([this, what, seconds]
              {
                  std::unique_lock<std::mutex> lock (mutex);

                  // The predicate makes a done set before the wait began count at once and ignores
                  // spurious wake-ups, so only a real timeout gives false.
                  if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                  {
                      std::cerr << "hang: " << what << " did not finish within " << seconds << " s" << std::endl;
                      // The thread that hangs cannot be unwound from here, so the process ends
                      // without running destructors; the message above is what names the file.
                      std::abort();
                  }
              })
        {
        }

        ~HangGuard()
        {
            {
                // The lock must be released before the join: the watchdog needs the mutex to
                // return from its wait, so joining while holding it would deadlock.
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }

            finished.notify_one();
            // Destroying a thread that is still joinable terminates the program, and the watchdog
            // uses the other members until it ends.
            watchdog.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        // Must stay the last member: the thread starts as soon as it is constructed and uses the
        // mutex, the condition variable and done, which have to exist by then.
        std::thread watchdog;
    };

    enum class Outcome { refused, loaded, either };

    struct DamagedCase
    {
        juce::String fileName;
        juce::MemoryBlock bytes;
        Outcome expected;
        // The default of -1 switches the upper bound off in check().
        juce::int64 maxFrames = -1;   ///< the most frames the bytes can hold, where that is known
    };

    constexpr int framesInData = 1000;

    juce::MemoryBlock fmt16 (int numChannels = 1)
    {
        return riffChunk ("fmt ", wavFormat (1, numChannels, 44100, 16));
    }

    juce::MemoryBlock dataChunk()
    {
        return riffChunk ("data", silence (framesInData));
    }

    /** A chunk that claims far more bytes than the file holds. */
    juce::MemoryBlock overlongChunk (const char* id)
    {
        // The chunk has 40 bytes of content but claims 2147483632, which is still positive as a
        // signed 32-bit number.
        return riffChunk (id, randomBytes (40, 3), 0x7ffffff0);
    }

    std::vector<DamagedCase> wavCases()
    {
        std::vector<DamagedCase> cases = {
            { "no-channels.wav",         pcmWav (0, 44100, 16, framesInData),           Outcome::refused },
            { "3000-channels.wav",       pcmWav (3000, 44100, 16, framesInData),        Outcome::refused },
            { "65535-channels.wav",      pcmWav (65535, 44100, 16, framesInData),       Outcome::refused },
            { "rate-0.wav",              pcmWav (1, 0, 16, framesInData),               Outcome::refused },
            { "rate-1.wav",              pcmWav (1, 1, 16, framesInData),               Outcome::refused },
            { "rate-2000000000.wav",     pcmWav (1, 2000000000, 16, framesInData),      Outcome::refused },
            { "bits-0.wav",              pcmWav (1, 44100, 0, framesInData),            Outcome::refused },
            { "bits-12.wav",             pcmWav (1, 44100, 12, framesInData),           Outcome::loaded, framesInData },
            { "data-past-end.wav",       wavFile ({ fmt16(), riffChunk ("data", silence (framesInData), 0x7ffffff0) }),
                                                                                       Outcome::loaded, framesInData },
            { "rf64-huge-ds64.wav",      rf64WithHugeSizes (framesInData, 1ull << 62),  Outcome::loaded, framesInData },
            { "header-only.wav",         wavFile ({ fmt16() }),                         Outcome::refused },
            { "riff-only.wav",           wavFile ({}),                                  Outcome::refused },
        };

        // Each id adds two cases, so the 12 above grow to 20. Ids are four characters long, padded
        // with a space, which is trimmed for the file name: "cue " gives
        // overlong-cue-after-data.wav.
        for (const auto* id : { "LIST", "cue ", "smpl", "bext" })
        {
            const auto name = juce::String (id).trim();
            cases.push_back ({ "overlong-" + name + "-after-data.wav",
                               wavFile ({ fmt16(), dataChunk(), overlongChunk (id) }), Outcome::loaded, framesInData });
            // Skipping the claimed size from here leads past the end of the file, so the data
            // chunk behind it is not reached; placed after the data, the same chunk does no harm.
            cases.push_back ({ "overlong-" + name + "-before-data.wav",
                               wavFile ({ fmt16(), overlongChunk (id), dataChunk() }), Outcome::refused });
        }

        return cases;
    }

    std::vector<DamagedCase> aiffCases()
    {
        return {
            { "no-sound-chunk.aif",  aiffFile (1, 16, 44100.0, framesInData, false),   Outcome::refused },
            { "bits-0.aif",          aiffFile (1, 0, 44100.0, framesInData, true),     Outcome::refused },
            { "rate-0.aif",          aiffFile (1, 16, 0.0, framesInData, true),        Outcome::refused },
            { "4000-channels.aif",   aiffFile (4000, 16, 44100.0, 10, true),           Outcome::refused },
        };
    }

    // The caller's 44100 source frames give a bound of 46404 for decoded MP3, as 2304 is two
    // MPEG-1 Layer III frames of 1152. The wave under an MP3 name gets no such allowance.
    std::vector<DamagedCase> mp3Cases (const juce::MemoryBlock& mp3, const juce::MemoryBlock& wav, juce::int64 sourceFrames)
    {
        // A decoder may add a frame's worth of silence at either end.
        const auto mp3Frames = sourceFrames + 2304;

        // The last two cases carry the wrong extension and must still load, so the content has to
        // decide the format. 0x80000000 is 2^31, one more than a signed 32-bit count can hold.
        return {
            { "random.mp3",           randomBytes (8192, 7),                          Outcome::either },
            { "zeros.mp3",            juce::MemoryBlock (8192, true),                 Outcome::refused },
            { "huge-id3.mp3",         withHugeId3Tag (mp3),                           Outcome::refused },
            { "cut-mid-frame.mp3",    cutAfter (mp3, mp3.getSize() * 3 / 5 + 77),     Outcome::loaded, mp3Frames },
            { "claims-2^31-frames.mp3", withXingFrameCount (mp3, 0x80000000u),        Outcome::loaded, mp3Frames },
            { "really-a-wave.mp3",    wav,                                            Outcome::loaded, sourceFrames },
            { "really-an-mp3.wav",    mp3,                                            Outcome::loaded, mp3Frames },
        };
    }

    class DamagedFilesTest : public testing::Test
    {
    protected:
        TestFixtures::ScopedTempFolder temp;

        /** Loads the file into a slot that already holds a good sample, as a
            user's drop would, and checks what the slot holds afterwards. */
        void check (const DamagedCase& c)
        {
            SCOPED_TRACE (c.fileName.toStdString());
            // A new editor for each case keeps the status text and sample of one case from being
            // taken for those of the next.
            SlotTestHelpers::SlotInEditor slotInEditor;
            auto& slot = slotInEditor.slot;
            ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, goodSample()));
            const auto before = slot.getPreview().getSample();
            ASSERT_NE (before, nullptr);

            const auto file = temp.getChildFile (c.fileName);
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

            {
                const HangGuard guard (c.fileName, 60);
                // True here means that the load came back, not that the file was accepted: refused
                // files have to pass this line too.
                ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, file));
            }

            const auto refusal = slotInEditor.editor.getModel().status().text;

            const auto loaded = slot.getPreview().getSample() != before;
            std::cout << "  " << c.fileName << ": " << (loaded ? "loaded" : ("refused (" + refusal + ")")) << std::endl;

            // With Outcome::either both results are allowed, but the checks below still hold for
            // whichever one occurred.
            if (c.expected != Outcome::either)
            {
                EXPECT_EQ (loaded, c.expected == Outcome::loaded);
            }

            if (! loaded)
            {
                EXPECT_FALSE (refusal.isEmpty());
                EXPECT_EQ (Widgets::sampleNameLabelOf (slot).getText(), before->derivedName);
                return;
            }

            const auto& sample = *slot.getPreview().getSample();
            EXPECT_GT (sample.lengthInFrames, 0);

            // This catches a length taken from a false header: data-past-end.wav claims 2147483632
            // bytes but may report at most 1000 frames. Fewer is fine, as a cut file has lost
            // some.
            if (c.maxFrames >= 0)
            {
                EXPECT_LE (sample.lengthInFrames, c.maxFrames);
            }

            // What loads, exports: a damaged source is refused at loading, not
            // discovered by a failing export.
            const auto exported = temp.getChildFile ("exported.wav");
            {
                const HangGuard guard ("export of " + c.fileName, 60);
                EXPECT_TRUE (Vesk::writeSampleFile (sample, exported));
            }

            const auto audio = TestFixtures::readAudio (exported);
            EXPECT_EQ (audio.getNumChannels(), 1);
            // The count is planned from the length the sample reports, so a sample that promises
            // more frames than it delivers shows up here.
            EXPECT_EQ ((juce::int64) audio.getNumSamples(),
                       Vesk::planResampling (sample.lengthInFrames, sample.sourceRate).numOutputFrames);
        }

        // Written on the first call and reused by the test's later cases, since they share one
        // temporary folder.
        juce::File goodSample()
        {
            const auto file = temp.getChildFile ("good.wav");

            if (! file.existsAsFile())
                TestFixtures::writeWav (file, TestFixtures::makeNoise (1, 4410, 0.5f), 44100.0);

            return file;
        }
    };
}

TEST_F (DamagedFilesTest, DamagedWavesAreRefusedOrLoadedWhole)
{
    // A failed ASSERT inside check() only leaves check(), so the remaining cases still run.
    for (const auto& c : wavCases())
        check (c);
}

TEST_F (DamagedFilesTest, DamagedAiffsAreRefusedOrLoadedWhole)
{
    for (const auto& c : aiffCases())
        check (c);
}

TEST_F (DamagedFilesTest, DamagedMp3sAreRefusedOrLoadedWhole)
{
    const auto wav = temp.getChildFile ("tone.wav");
    const auto mp3File = temp.getChildFile ("tone.mp3");
    constexpr int sourceFrames = 44100;
    TestFixtures::writeWav (wav, TestFixtures::makeSine (1, sourceFrames, 44100.0, 440.0, 0.5f), 44100.0);
    const auto error = TestFixtures::encodeMp3 (wav, mp3File);
    ASSERT_TRUE (error.isEmpty()) << error;

    juce::MemoryBlock mp3, wavBytes;
    ASSERT_TRUE (mp3File.loadFileAsData (mp3));
    ASSERT_TRUE (wav.loadFileAsData (wavBytes));
    // Checked up front so that a missing header is reported as such, and not as a puzzling failure
    // of the case built from it.
    ASSERT_FALSE (withXingFrameCount (mp3, 0x80000000u).isEmpty()) << "lame wrote no Xing header to change";

    for (const auto& c : mp3Cases (mp3, wavBytes, sourceFrames))
        check (c);
}

TEST_F (DamagedFilesTest, EveryInputThatOnceMadeTheFuzzerFailIsRefusedOrLoadedWhole)
{
    // Only files directly in the folder are taken, without descending into subfolders.
    for (const auto& input : juce::File (TOLVA_FUZZ_REGRESSIONS_DIR).findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        // The original file name is kept, as its extension is part of the input; maxFrames stays
        // at -1 because nothing is known about the true length.
        check ({ input.getFileName(), bytes, Outcome::either });
    }
}
