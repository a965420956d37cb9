// Measures the export's resamplers through the bank core, as the program uses
// them: what each does to a tone above the module's Nyquist frequency and to
// one in its pass band, and what a whole bank's export costs.
// Usage:
//   tolva_conversion_bench figures TONE_30KHZ TONE_1KHZ WORK_FOLDER
//       both tones at 96 kHz, 1 kHz with a frame on each crest
//   tolva_conversion_bench export RESAMPLER OUTPUT_FOLDER INPUT...
//       loads up to eight inputs into a bank and prints the export's seconds
// Run by bench/conversion.sh.

#include "bank/card/BankExport.h"
#include "bank/convert/SampleConversion.h"
#include "Spectrum.h"

#include <chrono>
#include <iostream>

namespace
{
    using Options = Vesk::ConversionOptions;

    std::shared_ptr<const Vesk::LoadedSample> load (const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        auto loaded = Vesk::loadSample (file);

        if (! loaded.wasOk())
            std::cerr << "cannot load " << file.getFullPathName() << ": " << loaded.failure.describeReason() << "\n";

        return loaded.sample;
    }

    /** Exports the sample as a module file and reads it back. */
    juce::AudioBuffer<float> exportAndRead (const Vesk::LoadedSample& sample, const Options& options, const juce::File& target)
    {
        juce::AudioBuffer<float> audio;

        if (! Vesk::writeSampleFile (sample, target, options))
            return audio;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));

        if (reader != nullptr)
        {
            audio.setSize (1, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        }

        return audio;
    }

    juce::String level (double dB)
    {
        return dB < -300.0 ? juce::String ("silent (every sample is 0)") : juce::String (dB, 2) + " dBFS";
    }

    /** The worst bin of the exported file and its frequency. */
    std::pair<double, double> worstBin (const juce::AudioBuffer<float>& audio)
    {
        const auto levels = Spectrum::sineLevels (audio.getReadPointer (0), (size_t) audio.getNumSamples());
        const auto worst = std::max_element (levels.begin(), levels.end());
        return { *worst, (double) (worst - levels.begin()) * 22050.0 / (double) (levels.size() - 1) };
    }

    /** What the resampler leaves of the tone below 16-bit resolution: the
        conversion at 2^16 times the sample's gain, which lifts the residue
        by 96.33 dB above the quantisation, less those 96.33 dB. */
    std::pair<double, double> worstBinBelowOneStep (const Vesk::LoadedSample& sample, const Options& options, const juce::File& target)
    {
        auto reader = sample.createReader();

        if (reader == nullptr || ! Vesk::writeModuleSample (*reader, sample.sourceRate, sample.gain * 65536.0f,
                                                            {}, target, options))
            return { 0.0, 0.0 };

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> written (wav.createReaderFor (target.createInputStream().release(), true));
        juce::AudioBuffer<float> audio (1, (int) written->lengthInSamples);
        written->read (&audio, 0, audio.getNumSamples(), 0, true, false);

        const auto [dB, hz] = worstBin (audio);
        return { dB - 20.0 * std::log10 (65536.0), hz };
    }

    juce::String describeBin (std::pair<double, double> bin)
    {
        return level (bin.first) + (bin.first < -300.0 ? juce::String() : " at " + juce::String (juce::roundToInt (bin.second)) + " Hz");
    }

    /** The amplitude of a sine of this frequency in the samples, which must
        hold a whole number of its cycles. */
    double amplitudeAt (const float* samples, int numSamples, double frequency, double rate)
    {
        std::complex<double> sum;

        for (int i = 0; i < numSamples; ++i)
            sum += (double) samples[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * i / rate);

        return 2.0 * std::abs (sum) / numSamples;
    }

    int figures (const juce::String& aliasTone, const juce::String& passBandTone, const juce::String& workFolder)
    {
        const auto alias = load (aliasTone);
        const auto passBand = load (passBandTone);

        if (alias == nullptr || passBand == nullptr)
            return 1;

        const auto work = juce::File::getCurrentWorkingDirectory().getChildFile (workFolder);
        work.createDirectory();

        std::cout << "30 kHz sine in a 96 kHz source, exported: the worst frequency bin anywhere\n";

        for (const auto resampler : Vesk::allChoices<Options::Resampler>())
        {
            Options options;
            options.resampler = resampler;
            const auto exported = worstBin (exportAndRead (*alias, options, work.getChildFile ("alias.wav")));
            std::cout << "  " << Vesk::nameOf (resampler).paddedRight (' ', 13) << describeBin (exported);

            // Where nothing reaches 16 bits, how far below them the residue lies.
            if (exported.first < -300.0)
                std::cout << "; below 16 bits: "
                          << describeBin (worstBinBelowOneStep (*alias, options, work.getChildFile ("alias-residue.wav")));

            std::cout << "\n";
        }

        // 1 s of 1000 Hz is a whole number of cycles; the sample's gain brings
        // its crest to 0.67, so that is the amplitude an exact resampler writes.
        std::cout << "1 kHz sine, exported: amplitude against the normalised source's, over 1 s\n";

        for (const auto resampler : Vesk::allChoices<Options::Resampler>())
        {
            Options options;
            options.resampler = resampler;
            const auto out = exportAndRead (*passBand, options, work.getChildFile ("pass-band.wav"));
            constexpr int window = 44100;

            if (out.getNumSamples() < 2 * window)
                return 1;

            const auto written = amplitudeAt (out.getReadPointer (0, window / 2), window, 1000.0, 44100.0);
            const auto expected = (double) passBand->peak * (double) passBand->gain;
            std::cout << "  " << Vesk::nameOf (resampler).paddedRight (' ', 13)
                      << juce::String (20.0 * std::log10 (written / expected), 5) << " dB\n";
        }

        return 0;
    }

    int exportBank (const juce::String& resamplerName, const juce::String& outputFolder, const juce::StringArray& inputs)
    {
        const auto resampler = Vesk::choiceNamed<Options::Resampler> (resamplerName);

        if (! resampler.has_value() || inputs.size() > Vesk::ModuleFormat::numChannels)
            return 2;

        Vesk::Bank bank;

        for (int channel = 1; channel <= inputs.size(); ++channel)
        {
            auto& slot = bank.channel (channel);
            slot.sample = load (inputs[channel - 1]);

            if (slot.sample == nullptr)
                return 1;

            slot.name = slot.sample->derivedName;
        }

        Options options;
        options.resampler = *resampler;
        const auto location = juce::File::getCurrentWorkingDirectory().getChildFile (outputFolder);
        location.createDirectory();

        const auto start = std::chrono::steady_clock::now();
        const auto result = Vesk::exportBank (bank, location, {}, options);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

        if (! result.wasOk())
        {
            std::cerr << "the export failed\n";
            return 1;
        }

        std::cout << seconds.count() << "\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 4 && args[0] == "figures")
        return figures (args[1], args[2], args[3]);

    if (args.size() >= 4 && args[0] == "export")
        return exportBank (args[1], args[2], juce::StringArray (argv + 4, argc - 4));

    std::cerr << "usage: " << argv[0] << " figures TONE_30KHZ TONE_1KHZ WORK_FOLDER\n"
              << "       " << argv[0] << " export standard|high-quality OUTPUT_FOLDER INPUT...\n";
    return 2;
}
