#include "gui/app/TolvaAppWindow.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

// Runs only under tests/scripts/with-null-sink.sh (the ctest entry
// real_audio_device): the bank editor then opens ALSA's default device, which
// plays into a PulseAudio null sink whose monitor the test records.

namespace
{
    juce::String environment (const char* name)
    {
        return juce::SystemStats::getEnvironmentVariable (name, {});
    }

    /** Interleaved stereo float samples as parec writes them. */
    juce::AudioBuffer<float> readRawStereo (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto frames = (int) (data.getSize() / (2 * sizeof (float)));
        const auto* samples = static_cast<const float*> (data.getData());

        juce::AudioBuffer<float> audio (2, frames);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, samples[2 * i + c]);

        return audio;
    }

    /** First and one past the last frame whose level exceeds the threshold on any channel. */
    juce::Range<int> soundingFrames (const juce::AudioBuffer<float>& audio, float threshold)
    {
        int first = -1, last = -1;

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (std::abs (audio.getSample (0, i)) > threshold || std::abs (audio.getSample (1, i)) > threshold)
            {
                if (first < 0)
                    first = i;

                last = i;
            }
        }

        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    /** The median of the RMS levels of consecutive windows: a dropout of the
        loaded test machine spoils a window or two, not the measurement. */
    float medianWindowRms (const juce::AudioBuffer<float>& audio, int channel, juce::Range<int> range, int window)
    {
        std::vector<float> levels;

        for (auto start = range.getStart(); start + window <= range.getEnd(); start += window)
            levels.push_back (audio.getRMSLevel (channel, start, window));

        if (levels.empty())
            return 0.0f;

        std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
        return levels[levels.size() / 2];
    }
}

TEST (RealAudioDevice, SlotIsHeardAtItsGainHalved)
{
    const auto monitor = environment ("TOLVA_NULL_SINK_MONITOR");

    if (monitor.isEmpty())
        GTEST_SKIP() << "needs a sound device: runs under tests/scripts/with-null-sink.sh (ctest -R real_audio_device)";

    const auto recordRate = environment ("TOLVA_NULL_SINK_RATE").getIntValue();
    ASSERT_GT (recordRate, 0);
    const auto parec = findExecutable ("parec");
    ASSERT_NE (parec, juce::File()) << "parec (pulseaudio-utils) is missing";

    // A 2 s tone, louder on the left, so a swapped or dropped channel shows.
    constexpr double toneSeconds = 2.0;
    constexpr float leftPeak = 0.4f, rightPeak = 0.2f;
    ScopedTempFolder temp;
    const auto tone = temp.getChildFile ("tone.wav");
    writeWav (tone, makeSignal (2, (int) (toneSeconds * 44100.0), [&] (int channel, int frame)
    {
        const auto value = (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * frame / 44100.0);
        return (channel == 0 ? leftPeak : rightPeak) * value;
    }), 44100.0, 32);

    Vesk::TolvaAppWindow editor;
    auto* device = editor.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the bank editor did not open the default audio device";
    std::cout << "device: " << device->getName() << ", " << device->getCurrentSampleRate() << " Hz, "
              << device->getCurrentBufferSizeSamples() << " samples per block" << std::endl;

    auto& slot = slotOf (editor, 2);
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slot, tone));
    ASSERT_NE (slot.getPreview().getPreviewSource(), nullptr);
    const auto gain = slot.getPreview().getTransport().getGain();

    // The recorder runs first; the tone starts once it listens. It is killed
    // once the tone has been heard, or when the test gives up early.
    const auto recording = temp.getChildFile ("monitor.raw");
    juce::ChildProcess recorder;
    ASSERT_TRUE (recorder.start (juce::StringArray { parec.getFullPathName(), "-d", monitor,
                                                     "--format=float32le", "--rate=" + juce::String (recordRate),
                                                     "--channels=2", "--raw", "--latency-msec=20",
                                                     recording.getFullPathName() },
                                 juce::ChildProcess::wantStdErr));
    const juce::ScopeGuard stopRecorder { [&] { if (recorder.isRunning()) recorder.kill(); } };

    // The monitor streams even while the sink plays silence, so data in the file means the recorder listens.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recording.getSize() > 0; }, 10000))
        << "parec recorded nothing; " << (recorder.isRunning() ? juce::String ("still running") : "exited: " + recorder.readAllProcessOutput());

    // The sound server's clock, read off what the recorder has written.
    const auto recordedSeconds = [&] { return (double) recording.getSize() / (recordRate * 2.0 * sizeof (float)); };
    const auto listening = recordedSeconds();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recordedSeconds() >= listening + 0.3; }, 10000));

    playButtonOf (slot).onClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Playing; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return slot.getPreview().getTransportState() == Vesk::SlotPreview::Stopped; }, 5000))
        << "the sample did not play to its end";

    // The device's and the server's buffers still hold the end of the tone.
    const auto played = recordedSeconds();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recordedSeconds() >= played + 0.5; }, 10000));
    ASSERT_TRUE (recorder.isRunning()) << "parec stopped early: " << recorder.readAllProcessOutput();
    recorder.kill();

    const auto audio = readRawStereo (recording);
    ASSERT_GT (audio.getNumSamples(), recordRate);

    const auto sounding = soundingFrames (audio, 0.02f);
    ASSERT_FALSE (sounding.isEmpty()) << "the monitor recorded silence";
    // A wrong playback rate would stretch the tone by some 9 %; a dropout
    // under a loaded machine only adds a few tens of milliseconds.
    const auto heardSeconds = sounding.getLength() / (double) recordRate;
    std::cout << "tone heard for " << heardSeconds << " s" << std::endl;
    EXPECT_GT (heardSeconds, toneSeconds - 0.02);
    EXPECT_LT (heardSeconds, toneSeconds + 0.1);

    // Away from the fade-in of the recording and the end of the tone.
    const auto margin = recordRate / 10;
    const juce::Range<int> steady (sounding.getStart() + margin, sounding.getEnd() - margin);
    ASSERT_GT (steady.getLength(), recordRate);

    const float peaks[] = { leftPeak, rightPeak };

    for (int c = 0; c < 2; ++c)
    {
        const auto expectedRms = peaks[c] / std::sqrt (2.0f) * gain * 0.5f;
        const auto rms = medianWindowRms (audio, c, steady, recordRate / 10);
        std::cout << "channel " << c << ": RMS " << rms << ", expected " << expectedRms << std::endl;
        EXPECT_NEAR (rms, expectedRms, 0.01f * expectedRms) << "channel " << c;
    }
}
