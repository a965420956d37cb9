// The sample browser's figures, on the window's own engine and panel without
// a screen:
//   latency FOLDER: for each audio file of the folder, the time from asking
//     the browser's preview to play it (what a key press does, on the message
//     thread) to the first non-silent block that the mix hands a device
//     pulling 256 frames at 48 kHz on a thread of its own; one line per file,
//     then the median and the largest.
//   folder FOLDER: the browser panel shown at the folder: the time until
//     every name is listed, until every header is in, and the longest time
//     the message thread was kept from a 10 ms timer meanwhile (painting of
//     the list aside: the panel is on no screen).
#include "gui/browse/BrowserPanel.h"
#include "gui/preview/PreviewEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    constexpr double deviceRate = 48000.0;
    constexpr int deviceBlock = 256;

    double nowMs()      { return juce::Time::getMillisecondCounterHiRes(); }

    void runLoopUntil (const std::function<bool()>& condition, double timeoutMs)
    {
        const auto deadline = nowMs() + timeoutMs;

        while (! condition() && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    /** Pulls the engine as a device would, block after block in real time,
        and notes when a block first holds sound. */
    class Device : public juce::Thread
    {
    public:
        explicit Device (Vesk::PreviewEngine& engineToPull) : juce::Thread ("Device"), engine (engineToPull)
        {
            engine.prepareToPlay (deviceBlock, deviceRate);
            startThread (juce::Thread::Priority::highest);
        }

        ~Device() override
        {
            stopThread (2000);
            engine.releaseResources();
        }

        /** When the first non-silent block since the last call was handed over; 0 while none was. */
        std::atomic<double> firstSound { 0.0 };
        std::atomic<bool> silent { true };

    private:
        Vesk::PreviewEngine& engine;

        void run() override
        {
            juce::AudioBuffer<float> block (2, deviceBlock);
            const auto period = 1000.0 * deviceBlock / deviceRate;
            auto next = nowMs();

            while (! threadShouldExit())
            {
                engine.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                const auto sounding = block.getMagnitude (0, deviceBlock) > 0.0f;
                silent = ! sounding;

                if (sounding && firstSound.load() == 0.0)
                    firstSound = nowMs();

                next += period;
                juce::Thread::sleep (juce::jmax (0, (int) (next - nowMs())));
            }
        }
    };

    int latency (const juce::File& folder)
    {
        Vesk::PreviewEngine engine;
        Device device (engine);
        std::vector<double> figures;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        {
            engine.browser().stop();
            runLoopUntil ([&] { return device.silent.load() && ! engine.browser().isRendering(); }, 5000);
            juce::Thread::sleep (20);
            device.firstSound = 0.0;

            const auto asked = nowMs();
            engine.browser().play (file, {});
            runLoopUntil ([&] { return device.firstSound.load() != 0.0; }, 10000);

            const auto sound = device.firstSound.load();

            if (sound == 0.0)
            {
                std::cout << file.getFileName() << ": no sound within 10 s\n";
                return 1;
            }

            figures.push_back (sound - asked);
            std::cout << file.getFileName() << ": " << juce::String (sound - asked, 1) << " ms\n";
        }

        if (figures.empty())
            return 1;

        std::sort (figures.begin(), figures.end());
        std::cout << "key to sound: median " << juce::String (figures[figures.size() / 2], 1)
                  << " ms, largest " << juce::String (figures.back(), 1) << " ms over " << figures.size() << " files\n";
        return 0;
    }

    /** The longest gap between ticks of a 10 ms timer beyond its period. */
    class StallMeter : private juce::Timer
    {
    public:
        StallMeter()                    { startTimer (10); }
        double longestMs() const        { return longest; }

    private:
        double last = nowMs(), longest = 0.0;

        void timerCallback() override
        {
            const auto now = nowMs();
            longest = juce::jmax (longest, now - last - 10.0);
            last = now;
        }
    };

    int folderFigures (const juce::File& folder)
    {
        const auto expected = folder.findChildFiles (juce::File::findFiles, false, "*.wav").size();
        Vesk::PreviewEngine engine;
        juce::PropertiesFile settings (juce::File::createTempFile (".settings"), {});
        Vesk::BrowserPlaces places (settings);
        Vesk::BrowserPanel panel (engine.browser(), places);
        panel.setSize (320, 700);

        StallMeter stalls;
        const auto start = nowMs();
        panel.showFolder (folder);
        runLoopUntil ([&] { return panel.getNumRows() >= expected; }, 30000);
        const auto listed = nowMs() - start;

        const auto lastRow = panel.getNumRows() - 1;
        runLoopUntil ([&] { return panel.describeRow (lastRow).isNotEmpty(); }, 60000);
        const auto headers = nowMs() - start;

        std::cout << expected << " files: all names in " << juce::String (listed, 0) << " ms, every header in "
                  << juce::String (headers, 0) << " ms, longest message-thread stall "
                  << juce::String (stalls.longestMs(), 1) << " ms\n";
        settings.getFile().deleteFile();
        return panel.getNumRows() >= expected ? 0 : 1;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: tolva_browser_bench latency|folder FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    return juce::String (argv[1]) == "latency" ? latency (folder) : folderFigures (folder);
}
