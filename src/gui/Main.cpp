#include "Autosave.h"
#include "BenchmarkLog.h"
#include "TolvaAppWindow.h"

#include <BinaryData.h>

/** The application shell: one window holding the bank editor. */
class NewProjectApplication : public juce::JUCEApplication
{
public:
    NewProjectApplication() = default;
    ~NewProjectApplication() override = default;

    const juce::String getApplicationName() override       { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override    { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    /** The command line names audio files, a bank folder, a session file or
        several, as a file manager's "Open with" does: they are placed as a
        drop onto slot 1 is. Without them, the work of a run that never quit
        comes back. */
    void initialise (const juce::String&) override
    {
        benchmarkLog = Vesk::BenchmarkLog::createIfAsked();
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
        mainWindow->open (filesNamedBy (getCommandLineParameterArray()));
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        benchmarkLog = nullptr;
    }

    void anotherInstanceStarted (const juce::String&) override {}

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->editor().getSessions().quit();

        quit();
    }

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name,
                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                  .findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new Vesk::TolvaAppWindow (Vesk::TolvaAppWindow::AudioOutput::defaultDevice,
                                                       Vesk::ConversionSettings::programSettings(),
                                                       Vesk::stateFolder()),
                             true);
            editor().getSessions().onTitleChanged = [this] { setName (editor().getSessions().windowTitle()); };
            setVisible (true);

            // The native title bar and the task switcher take the icon from the window itself.
            if (auto* peer = getPeer())
                peer->setIcon (programIcon());
        }

        void open (const juce::Array<juce::File>& files)
        {
            if (! files.isEmpty())
                editor().placeFiles (0, files);
            else
                editor().getSessions().restoreLeftBehind();
        }

        /** Keys come here while nothing in the window has the focus, as at
            start-up or once a menu has closed: the editor's shortcuts take them. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            return getContentComponent()->keyPressed (key);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        Vesk::TolvaAppWindow& editor()     { return *static_cast<Vesk::TolvaAppWindow*> (getContentComponent()); }

    private:

        /** The chef of the embedded illustration, for the title bar and the task switcher. */
        static juce::Image programIcon()
        {
            constexpr int size = 64;
            juce::Image icon (juce::Image::ARGB, size, size, true);
            juce::Graphics g (icon);

            if (auto chef = juce::Drawable::createFromImageData (BinaryData::tolvachef_svg, (size_t) BinaryData::tolvachef_svgSize))
                chef->drawWithin (g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);

            return icon;
        }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<Vesk::BenchmarkLog> benchmarkLog;

    /** Paths as given, relative ones taken from the folder the program started in. */
    static juce::Array<juce::File> filesNamedBy (const juce::StringArray& arguments)
    {
        juce::Array<juce::File> files;

        for (const auto& argument : arguments)
            if (argument.isNotEmpty())
                files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument.unquoted()));

        return files;
    }

    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (NewProjectApplication)
