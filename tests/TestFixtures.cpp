/*
 * Provides what the tests share: a temporary folder that removes itself, generated signals, WAV
 * and AIFF files written from them and read back, and a timed wait that keeps JUCE messages
 * running. Both writers go through one helper, which replaces the target file. Failures to write
 * or read are reported to GoogleTest from inside the helpers, and the calling test continues.
 */
#include "TestFixtures.h"

#include <gtest/gtest.h>

namespace TestFixtures
{

// Picks a name not yet in use, adding a number without brackets when the plain one is taken.
ScopedTempFolder::ScopedTempFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tolva-test", {}, false))
{
    folder.createDirectory();
}

ScopedTempFolder::~ScopedTempFolder()
{
    // Restore write access first, in case a test took it away.
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

// Calls the generator for all frames of one channel before the next, in ascending order, so a
// generator that keeps state gives a repeatable signal.
juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames,
                                     const std::function<float (int, int)>& generator)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            audio.setSample (c, i, generator (c, i));

    return audio;
}

// The channel number is ignored, so all channels are identical. The phase comes from the frame
// index and does not accumulate rounding errors.
juce::AudioBuffer<float> makeSine (int numChannels, int numFrames, double sampleRate, double frequency, float peak)
{
    return makeSignal (numChannels, numFrames, [=] (int, int i)
    {
        return peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    });
}

namespace
{
    void writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
    {
        // JUCE opens an existing file at its end, so without this the new audio would follow the
        // old contents.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        ASSERT_NE (stream, nullptr) << file.getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                    bitsPerSample, metadata, 0));
        ASSERT_NE (writer, nullptr) << file.getFullPathName();
        // The writer owns the stream from here on, and keeping it in both would delete it twice.
        // When no writer was made, the unique_ptr still deletes it.
        stream.release();

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
               int bitsPerSample, const juce::StringPairArray& metadata)
{
    juce::WavAudioFormat wav;
    writeWith (wav, file, audio, sampleRate, bitsPerSample, metadata);
}

void writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::AiffAudioFormat aiff;
    writeWith (aiff, file, audio, sampleRate, bitsPerSample, {});
}

// An unreadable file adds a failure and gives an empty buffer, leaving sampleRate untouched.
juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Must run on the message thread. A condition that already holds returns true before any message
// is dispatched.
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // Asks once more at the deadline, so a condition met during the last dispatch still
        // counts.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

} // namespace TestFixtures
