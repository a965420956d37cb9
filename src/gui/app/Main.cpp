#include "bank/session/Autosave.h"
#include "gui/app/BenchmarkLog.h"
#include "gui/app/DesktopScale.h"
#include "gui/app/EditorWithBrowser.h"
#include "gui/app/MainMenu.h"
#include "gui/app/WindowIcon.h"
#include "gui/app/XEventWakeup.h"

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
        comes back. "--card FOLDER" opens that card's view beside the editor,
        and "--browse FOLDER" the sample browser there. */
    void initialise (const juce::String&) override
    {
        benchmarkLog = Vesk::BenchmarkLog::createIfAsked();

        // The editor first: its size tells how large the window is, and the
        // scale must be set before the window opens.
        auto editor = std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::defaultDevice,
                                                              Vesk::ConversionSettings::programSettings(),
                                                              Vesk::stateFolder());
        auto content = std::make_unique<Vesk::EditorWithBrowser> (std::move (editor));
        auto arguments = getCommandLineParameterArray();
        const auto card = takeFolderOption (arguments, "--card");
        const auto folderToBrowse = takeFolderOption (arguments, "--browse");

        if (folderToBrowse.has_value())
            content->setBrowserShown (true);

        Vesk::scaleDesktopToFit (content->getBounds().withHeight (content->getHeight() + MainWindow::menuBarHeight));
        mainWindow = std::make_unique<MainWindow> (getApplicationName(), std::move (content));
        mainWindow->open (filesNamedBy (arguments));

        if (folderToBrowse.has_value())
            mainWindow->content().browse (*folderToBrowse);

        if (card.has_value())
            mainWindow->editor().openCard (*card);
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

    class MainWindow : public juce::DocumentWindow,
                       private juce::FocusChangeListener,
                       private juce::Timer
    {
    public:
        static constexpr int menuBarHeight = 24;

        MainWindow (const juce::String& name, std::unique_ptr<Vesk::EditorWithBrowser> content)
            : DocumentWindow (name,
                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                  .findColour (juce::ResizableWindow::backgroundColourId),
                              DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (true);

            // The editor keeps its own look; the menu bar and its menus take the program's.
            setLookAndFeel (&menuLookAndFeel);

            menu = std::make_unique<Vesk::MainMenu> (content->getEditor());

            // Set before the content, so that the window grows by the bar and the editor keeps its size.
            setMenuBar (menu.get(), menuBarHeight);
            setContentOwned (content.release(), true);
            editor().getSessions().onTitleChanged = [this] { setName (editor().getSessions().windowTitle()); };
            editor().getCommands().quit = [] { juce::JUCEApplication::getInstance()->systemRequestedQuit(); };
            editor().getCommands().showMenuBar = [this]
            {
                if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (getMenuBarComponent()))
                    bar->showMenu (0);
            };
            editor().getCommands().toggleBrowser = [this] { this->content().setBrowserShown (! this->content().isBrowserShown()); };
            editor().getCommands().isBrowserShown = [this] { return this->content().isBrowserShown(); };
            // Another run's window is already there: this one opens beside it.
            const auto othersOpen = juce::jmax (0, Vesk::RunAutosave::runsGoing (Vesk::stateFolder()) - 1);
            setTopLeftPosition (othersOpen * offsetOfAnotherRun, othersOpen * offsetOfAnotherRun);

            setVisible (true);
            juce::Desktop::getInstance().addFocusChangeListener (this);
            startTimer (frameCheckMs);

            // The native title bar and the task switcher take the icon from the window itself.
            if (auto* peer = getPeer())
                if (auto chef = juce::Drawable::createFromImageData (BinaryData::tolvachef_svg, (size_t) BinaryData::tolvachef_svgSize))
                    Vesk::setWindowIcons (*peer, *chef);
        }

        void open (const juce::Array<juce::File>& files)
        {
            if (! files.isEmpty())
                editor().placeFiles (0, files);
            else
                editor().getSessions().restoreLeftBehind();
        }

        ~MainWindow() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            setMenuBar (nullptr);
            clearContentComponent();
            setLookAndFeel (nullptr);
        }

        /** A window manager makes the frame that it draws known only once the
            window is on the screen, and need not move the window then (it
            may leave its title bar above the screen): the window fits itself
            to the work area once more as soon as the frame is known, the
            frame counted. Looked for at start-up only, for a few seconds. */
        void timerCallback() override
        {
            const auto frameKnown = content().isFrameKnown();

            if (frameKnown)
                content().fitToWorkArea();

            if (frameKnown || ++frameChecks * frameCheckMs >= frameCheckForMs)
                stopTimer();
        }

        /** Keys come here while nothing in the window has the focus, as at
            start-up or once a menu has closed: the editor's commands take
            them, the window's own (Ctrl+Q, F10) among them. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            return editor().keyPressed (key);
        }

        /** The window itself takes the focus back from a dialog (JUCE gives it
            to the window when none of its controls had the focus as the
            dialog opened, which is how JUCE's own dialogs open): the slot or
            Export that had it before gets it back, so that the keyboard goes
            on from there. */
        void focusGained (FocusChangeType) override
        {
            if (lastKeyboardControl != nullptr && lastKeyboardControl->isShowing())
                lastKeyboardControl->grabKeyboardFocus();
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            // Only the keyboard focuses the slots and Export (a click focuses
            // none of them), so that a mouse user never sees a focus ring come back.
            if (focused != nullptr && getContentComponent()->isParentOf (focused) && ! focused->getMouseClickGrabsKeyboardFocus())
                lastKeyboardControl = focused;
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        Vesk::EditorWithBrowser& content()  { return *static_cast<Vesk::EditorWithBrowser*> (getContentComponent()); }
        Vesk::TolvaAppWindow& editor()      { return content().getEditor(); }

    private:
        TolvaLookAndFeel menuLookAndFeel;
        std::unique_ptr<Vesk::MainMenu> menu;
        static constexpr int frameCheckMs = 50, frameCheckForMs = 5000, offsetOfAnotherRun = 40;
        int frameChecks = 0;
        juce::Component::SafePointer<juce::Component> lastKeyboardControl;
        Vesk::XEventWakeup xEventWakeup { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<Vesk::BenchmarkLog> benchmarkLog;

    /** Takes "<option> FOLDER" out of the arguments: the folder, relative to where the program started. */
    static std::optional<juce::File> takeFolderOption (juce::StringArray& arguments, const juce::String& option)
    {
        const auto at = arguments.indexOf (option);

        if (at < 0 || at + 1 >= arguments.size())
            return std::nullopt;

        const auto path = arguments[at + 1].unquoted();
        arguments.removeRange (at, 2);
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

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
