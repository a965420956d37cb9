/*
 * Builds the files and folders that tests work on, then reads them back for comparison. Generated
 * signals come from one per-frame fill loop, and the WAV and AIFF writers share one routine that
 * differs only by the JUCE format passed in. Failures reach GoogleTest from inside these helpers,
 * except in the executable lookup and the MP3 encoder, which hand the caller an empty file or an
 * error text. A fatal assertion here ends only the helper it stands in, so the calling test runs
 * on.
 */
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace TestFixtures
{

// For number 2, name "Drums", two samples and 100 frames, this gives "Bank 2/1/Dru1.wav" with 100
// frames from seed 21 and "Bank 2/2/Dru2.wav" with 200 frames from seed 22.
void writeCardBank (const juce::File& card, int number, const juce::String& name, int numSamples, int framesPerChannel)
{
    const auto folder = card.getChildFile ("Bank " + juce::String (number));

    for (int channel = 1; channel <= numSamples; ++channel)
    {
        const auto file = folder.getChildFile (juce::String (channel)).getChildFile (name.substring (0, 3) + juce::String (channel) + ".wav");
        // The writer's output stream does not create missing parent folders.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        writeWav (file, makeNoise (1, framesPerChannel * channel, 0.5f, number * 10 + channel), 44100.0);
    }

    ASSERT_TRUE (folder.getChildFile ("info.txt").replaceWithText (name));
}

juce::File createUniqueTempFolder (const juce::String& prefix)
{
    // mkdtemp overwrites the X's in place, so it needs this writable copy; chmod and the returned
    // File then see the final name.
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
    // mkdtemp picks the name and creates the folder in one step, for its
    // owner alone; some tests run tolva as another user, who must reach the
    // files in it as in any folder that mkdir makes.
    if (mkdtemp (path.data()) == nullptr || chmod (path.c_str(), 0755) != 0)
        ADD_FAILURE() << "cannot create a folder like " << path;

    return juce::File (path);
}

ScopedTempFolder::ScopedTempFolder()
    : folder (createUniqueTempFolder ("tolva-test"))
{
}

ScopedTempFolder::~ScopedTempFolder()
{
    // Restore write access first, in case a test took it away.
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

std::map<juce::String, juce::String> snapshot (const juce::File& root)
{
    std::map<juce::String, juce::String> entries;

    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        juce::MemoryBlock content;

        if (f.existsAsFile())
            f.loadFileAsData (content);

        // "<" does not occur in JUCE's Base64 text, so a folder cannot be mistaken for a file's
        // content.
        entries[f.getRelativePathFrom (root)] = f.isDirectory() ? juce::String ("<folder>") : content.toBase64Encoding();
    }

    return entries;
}

juce::StringArray relativePaths (const juce::File& root)
{
    juce::StringArray paths;

    // The map sorts by path, so the order does not depend on how the file system lists its
    // entries.
    for (const auto& entry : snapshot (root))
        paths.add (entry.first);

    return paths;
}

juce::AudioBuffer<float> makeSignal (int numChannels, int numFrames,
                                     const std::function<float (int, int)>& generator)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    // Channel by channel, which matters to a generator with state: with two channels of 100
    // frames, channel 1 starts at the 101st call.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            audio.setSample (c, i, generator (c, i));

    return audio;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numFrames, double sampleRate, double frequency, float peak)
{
    return makeSignal (numChannels, numFrames, [=] (int, int i)
    {
        return peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    });
}

juce::AudioBuffer<float> makeNoise (int numChannels, int numFrames, float peak, juce::int64 seed)
{
    juce::Random random (seed);
    // Captured by reference so that the one random sequence advances from call to call. nextFloat
    // stays below 1, so a draw of 0.75 with peak 0.5 gives 0.25.
    return makeSignal (numChannels, numFrames, [&] (int, int)
    {
        return peak * (2.0f * random.nextFloat() - 1.0f);
    });
}

namespace
{
    void writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample, const juce::StringPairArray& metadata)
    {
        // A JUCE file stream opens an existing file at its end, so old content would stay in front
        // of the new.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        ASSERT_NE (stream, nullptr) << file.getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                    bitsPerSample, metadata, 0));
        ASSERT_NE (writer, nullptr) << file.getFullPathName();
        // The writer owns the stream only once it has been created, so release comes after the
        // check; on failure the unique_ptr still frees it.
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

void writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample,
                const juce::StringPairArray& metadata)
{
    juce::AiffAudioFormat aiff;
    writeWith (aiff, file, audio, sampleRate, bitsPerSample, metadata);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        // On this path the caller's sampleRate keeps its old value.
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

juce::File findExecutable (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        // juce::File needs an absolute path, so empty and relative PATH entries are passed over.
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;
    }

    return {};
}

juce::String encodeMp3 (const juce::File& wav, const juce::File& mp3)
{
    const auto lame = findExecutable ("lame");

    if (lame == juce::File())
        return "lame not found on PATH";

    juce::ChildProcess encoder;

    // Arguments go as a list, so spaces in paths do not split them. The error output is read only
    // after the exit; --quiet keeps it short, as a full pipe would block the encoder.
    if (! encoder.start (juce::StringArray { lame.getFullPathName(), "--quiet", "-b", "192",
                                             wav.getFullPathName(), mp3.getFullPathName() },
                         juce::ChildProcess::wantStdErr))
        return "cannot start lame";

    if (! encoder.waitForProcessToFinish (30000))
    {
        // Destroying a ChildProcess does not stop the program it started.
        encoder.kill();
        return "lame did not finish within 30 s";
    }

    if (encoder.getExitCode() != 0 || ! mp3.existsAsFile())
        return "lame failed: " + encoder.readAllProcessOutput();

    return {};
}

} // namespace TestFixtures
