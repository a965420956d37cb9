#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <map>

/** Helpers shared by the tests: scratch folders and generated audio files. */
namespace TestFixtures
{
    /** Creates a folder of a name that no other folder has had, under the
        system's temporary folder. Test processes run at the same time, and
        two that looked for a free name together would share one folder. */
    juce::File createUniqueTempFolder (const juce::String& prefix);

    /** A fresh folder under the system's temporary folder, deleted with everything in it at the end of the scope. */
    struct ScopedTempFolder
    {
        ScopedTempFolder();
        ~ScopedTempFolder();

        juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

        juce::File folder;
    };

    /** Every file and folder below root, hidden ones included, with each
        file's content: two equal snapshots mean nothing was touched. */
    std::map<juce::String, juce::String> snapshot (const juce::File& root);

    /** The paths of a snapshot, relative to root, in order. */
    juce::StringArray relativePaths (const juce::File& root);

    /** A buffer whose every channel holds the values of the generator, frame by frame. */
    juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames,
                                         const std::function<float (int channel, int frame)>& generator);

    /** A sine of the given peak and frequency on every channel. */
    juce::AudioBuffer<float> makeSine (int numChannels, int numFrames, double sampleRate,
                                       double frequency, float peak);

    /** Deterministic noise between -peak and +peak; the seed picks the sequence. */
    juce::AudioBuffer<float> makeNoise (int numChannels, int numFrames, float peak, juce::int64 seed = 1);

    /** Writes the buffer as a WAV file (integer PCM for 8, 16 and 24 bits, float for 32). */
    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   int bitsPerSample = 16, const juce::StringPairArray& metadata = {});

    /** Writes the buffer as an AIFF file. */
    void writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                    int bitsPerSample = 16, const juce::StringPairArray& metadata = {});

    /** Writes "Bank <number>" on the card, named name in its info.txt, with
        numSamples channels of noise that differ by bank and channel: channel
        c holds framesPerChannel * c frames, in "<first three letters of the
        name><c>.wav". */
    void writeCardBank (const juce::File& card, int number, const juce::String& name, int numSamples, int framesPerChannel);

    /** A file's whole content; an empty block, and a test failure, when it cannot be read. */
    juce::MemoryBlock bytesOf (const juce::File& file);

    /** Reads a whole audio file back, all channels, as floats. */
    juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate = nullptr);

    /** The full path of an executable found on PATH, or the empty file. */
    juce::File findExecutable (const juce::String& name);

    /** Encodes wav as mp3 with lame (bounded in time); returns an error text, empty on success. */
    juce::String encodeMp3 (const juce::File& wav, const juce::File& mp3);
}
