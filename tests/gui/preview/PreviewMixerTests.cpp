#include "gui/app/TolvaAppWindow.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using namespace TestFixtures;
using namespace SlotTestHelpers;
using namespace Widgets;

namespace
{
    constexpr float garbage = 9.0f;

    /** The bank editor's mixer, called directly as the audio source player
        would call it. The sample: a 2 s stereo float WAV at the device's rate,
        so the transports pass it through unresampled and every mixed sample
        can be predicted exactly; left and right differ, so a swapped or
        doubled channel shows. */
    class PreviewMixer : public testing::Test
    {
    protected:
        PreviewMixer()
        {
            // No real device may call the mixer while the test does.
            editor.shutdownAudio();

            source = makeSignal (2, 2 * (int) deviceRate, [] (int channel, int frame)
            {
                const auto phase = juce::MathConstants<double>::twoPi * frame / deviceRate;
                return channel == 0 ? 0.5f * (float) std::sin (441.0 * phase)
                                    : 0.25f * (float) std::sin (1323.0 * phase + 1.0);
            });
            writeWav (file, source, deviceRate, 32);
        }

        /** Loads the sample into the slots and starts their previews. One block
            is mixed in between, as the device would, so each transport has
            settled on its gain before it plays. */
        void loadAndStart (std::initializer_list<int> slotIndices, int blockSize = deviceBlock)
        {
            for (auto i : slotIndices)
            {
                ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, i), file));
                ASSERT_NE (slotOf (editor, i).getPreview().getPreviewSource(), nullptr);
            }

            expectSilent (mix (2, blockSize));

            for (auto i : slotIndices)
                slotOf (editor, i).getPreview().getTransport().start();

            slotGain = slotOf (editor, *slotIndices.begin()).getPreview().getTransport().getGain();
        }

        juce::AudioBuffer<float> mix (int numChannels, int numSamples)
        {
            juce::AudioBuffer<float> output (numChannels, numSamples);

            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::fill (output.getWritePointer (c), garbage, numSamples);

            editor.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
            return output;
        }

        /** Checks channels 0 and 1 against the sample from firstFrame on, times
            the slot gain times slotsPlaying × 0.5; any further channel must be silent. */
        void expectMix (const juce::AudioBuffer<float>& output, int firstFrame, int slotsPlaying)
        {
            const auto scale = slotGain * 0.5f * (float) slotsPlaying;

            for (int c = 0; c < output.getNumChannels(); ++c)
            {
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const auto expected = c < 2 ? scale * source.getSample (c, firstFrame + i) : 0.0f;
                    ASSERT_NEAR (output.getSample (c, i), expected, 1e-6f * (float) slotsPlaying) << "channel " << c << ", sample " << i;
                }
            }
        }

        static void expectSilent (const juce::AudioBuffer<float>& output)
        {
            EXPECT_EQ (peakFrom (output), 0.0f);
        }

        ScopedTempFolder temp;
        const juce::File file = temp.getChildFile ("stereo.wav");
        juce::AudioBuffer<float> source;
        float slotGain = 0.0f;
        Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    };
}

//==============================================================================
TEST_F (PreviewMixer, SilenceWhenNoSlotPlays)
{
    editor.prepareToPlay (deviceBlock, deviceRate);
    expectSilent (mix (2, deviceBlock));

    for (auto i : { 0, 3, 7 })
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, i), file));

    expectSilent (mix (2, deviceBlock));
    editor.releaseResources();
}

TEST_F (PreviewMixer, OneSlotPlaysAtHalfLevelOnBothChannels)
{
    editor.prepareToPlay (deviceBlock, deviceRate);
    loadAndStart ({ 3 });
    ASSERT_NEAR (slotOf (editor, 3).getPreview().getTransport().getGain(), 0.67f / 0.5f, 1e-6f);

    for (int block = 0; block < 3; ++block)
        expectMix (mix (2, deviceBlock), block * deviceBlock, 1);

    editor.releaseResources();
}

TEST_F (PreviewMixer, NumberKeysStartAndStopTheirSlotAndSpaceStopsAll)
{
    editor.prepareToPlay (deviceBlock, deviceRate);

    for (auto i : { 2, 5 })
        ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (editor, i), file));

    const auto playing = [this]
    {
        juce::String which;

        for (int i = 0; i < 8; ++i)
            which << (slotOf (editor, i).getPreview().getTransport().isPlaying() ? juce::String (i + 1) : "-");

        return which;
    };

    const struct { juce::KeyPress key; const char* then; } presses[] = {
        { juce::KeyPress ('3'), "--3-----" },
        { juce::KeyPress ('6'), "--3--6--" },
        { juce::KeyPress ('1'), "--3--6--" },   // an empty slot has nothing to play
        { juce::KeyPress ('3'), "-----6--" },
        { juce::KeyPress ('3'), "--3--6--" },
        { juce::KeyPress ('6', juce::ModifierKeys::commandModifier, 0), "--3--6--" },
        { juce::KeyPress (juce::KeyPress::spaceKey), "--------" },
    };

    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.key.getTextDescription());
        EXPECT_TRUE (editor.keyPressed (press.key) || press.key.getModifiers().isCommandDown());
        EXPECT_EQ (playing(), press.then);
    }

    editor.releaseResources();
}

TEST_F (PreviewMixer, TwoEqualSlotsSumToFullLevel)
{
    editor.prepareToPlay (deviceBlock, deviceRate);
    loadAndStart ({ 2, 5 });

    for (int block = 0; block < 3; ++block)
        expectMix (mix (2, deviceBlock), block * deviceBlock, 2);

    editor.releaseResources();
}

TEST_F (PreviewMixer, OutputChannelCountsOtherThanTwo)
{
    editor.prepareToPlay (deviceBlock, deviceRate);
    loadAndStart ({ 0, 6 });

    // One output channel takes the left channel only; outputs beyond the
    // second stay silent rather than read past the two scratch channels.
    expectMix (mix (1, deviceBlock), 0, 2);
    expectMix (mix (4, deviceBlock), deviceBlock, 2);
    expectMix (mix (3, deviceBlock), 2 * deviceBlock, 2);
    editor.releaseResources();
}

TEST_F (PreviewMixer, BlockLongerThanPreparedIsMixedWhole)
{
    editor.prepareToPlay (deviceBlock, deviceRate);
    loadAndStart ({ 1, 4 });

    const auto longBlock = 4 * deviceBlock + 23;
    expectMix (mix (2, longBlock), 0, 2);
    expectMix (mix (2, deviceBlock), longBlock, 2);
    editor.releaseResources();
}

TEST_F (PreviewMixer, DeviceRestartRepreparesAllEightTransportsAndBuffers)
{
    editor.prepareToPlay (128, deviceRate);
    loadAndStart ({ 0, 1, 2, 3, 4, 5, 6, 7 }, 128);
    expectMix (mix (2, 128), 0, 8);

    // A new rate: every transport now counts in the device's new samples.
    editor.releaseResources();
    editor.prepareToPlay (1024, 48000.0);

    for (auto* slot : slotsOf (editor))
        EXPECT_EQ (slot->getPreview().getTransport().getTotalLength(), 96000);

    // The resampler's filter starts afresh after a restart; its settling is not measured.
    EXPECT_NEAR (mix (2, 1024).getMagnitude (0, 512, 512), 8 * 0.5f * 0.67f, 0.02f);

    // A larger block than any before, from the start of the sample: each of
    // the eight scratch buffers must hold the whole block.
    editor.releaseResources();
    editor.prepareToPlay (2048, deviceRate);

    for (auto* slot : slotsOf (editor))
        slot->getPreview().getTransport().setPosition (0.0);

    expectMix (mix (2, 2048), 0, 8);
    editor.releaseResources();
}
