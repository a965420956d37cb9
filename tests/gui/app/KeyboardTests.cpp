/*
 * Tests how the editor is used without a mouse: the order in which Tab visits controls, the
 * outline of the focused one, the keys of slots, names and commands, and what accessibility tools
 * are told. The focus order is read straight from JUCE's traverser; the other tests use a fixture
 * that puts the editor on the desktop and sends keys through its peer. Controls are compared by a
 * path made of component IDs, so a failure names the control. Effects that arrive later, such as
 * dialogs opening or names closing, are awaited by running the message loop.
 */
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "gui/widgets/KeyboardFocus.h"
#include "ImageChecks.h"
#include "MessageLoop.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <map>

using namespace TestFixtures;
using namespace Widgets;

namespace
{
    /** A control as the tests name it: its ID, under its slot's for a slot's own controls. */
    juce::String pathOf (const juce::Component* component)
    {
        // Losing the focus altogether then shows up as a readable mismatch in a list of paths
        // instead of a crash.
        if (component == nullptr)
            return "(nothing)";

        const auto* parent = component->getParentComponent();

        // Slots repeat the same IDs for their controls, so the slot's ID goes in front:
        // "slot3/play". The direct parent alone is looked at; a control elsewhere keeps its bare
        // ID, such as "bankName".
        if (dynamic_cast<const Vesk::SampleComponent*> (parent) != nullptr)
            return parent->getComponentID() + "/" + component->getComponentID();

        return component->getComponentID();
    }

    /** Reading order: each slot and its name, then the bank's fields and Export. */
    juce::StringArray expectedFocusOrder()
    {
        juce::StringArray order;

        // IDs count from 1 while slotOf and the model count from 0, so index 2 is "slot3". Each
        // slot adds two entries.
        for (int i = 1; i <= Vesk::TolvaAppWindow::numSlots; ++i)
            order.add ("slot" + juce::String (i)), order.add ("slot" + juce::String (i) + "/sampleName");

        order.addArray ({ "bankNumber", "bankName", "export" });
        return order;
    }

    /** The outline's colour, at the middle of the control's left side. */
    juce::Colour outlineOf (juce::Component& control)
    {
        const auto image = control.createComponentSnapshot (control.getLocalBounds());
        // One pixel in from the left edge and halfway down, where the outline is drawn; a changed
        // outline width or inset would need another point.
        return image.getPixelAt (1, image.getHeight() / 2);
    }
}

TEST (FocusOrder, TabGoesThroughEachSlotAndItsNameThenTheBankFieldsAndExport)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    juce::StringArray order;

    // Asks for the order directly, without moving any focus, which is why this test does not need
    // the fixture's window.
    for (auto* control : juce::KeyboardFocusTraverser().getAllComponents (&editor))
        order.add (pathOf (control));

    EXPECT_EQ (order.joinIntoString (" "), expectedFocusOrder().joinIntoString (" "));
}

//==============================================================================
/** The editor in a window of its own, as the keyboard focus needs one: these
    run under a virtual X server (ctest gui_on_screen) and skip without a display.
    Keys go through the window's peer, as the keyboard delivers them. */
class OnScreenEditor : public testing::Test
{
protected:
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };

    void SetUp() override
    {
        // Skipping in SetUp keeps gtest from running the test body, which would otherwise call a
        // peer that does not exist.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display: runs on a virtual screen (ctest -R gui_on_screen)";

        // Gives the editor a native window and with it the peer that press() sends keys to.
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        Vesk::giveKeyboardFocus (editor);
        // The window system grants the focus through messages, so the loop has to run until it
        // arrives. The false asks for the editor itself to hold it, not one of its children.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return editor.hasKeyboardFocus (false); }, 5000))
            << "the window did not get the keyboard focus";
    }

    // The peer offers the key to the focused control, then to its parents, and handles Tab if none
    // of them takes it. The result tells whether the key was used.
    bool press (const juce::KeyPress& key)
    {
        return editor.getPeer()->handleKeyPress (key);
    }

    /** The focused control; an open name's text editor counts as its label. */
    static juce::Component* focused()
    {
        auto* component = juce::Component::getCurrentlyFocusedComponent();

        // Without this, a name being edited would be reported as its inner text editor, which a
        // test cannot compare with the label.
        if (dynamic_cast<juce::TextEditor*> (component) != nullptr)
            return component->getParentComponent();

        return component;
    }

    // Waits until the slot has its sample; the index counts from 0. The length of 17640 frames at
    // 44100 Hz makes 0.4 s, and the file's name becomes the slot's name: the accessibility test
    // expects both in the slot's title.
    bool loadInto (int index)
    {
        const auto file = temp.getChildFile ("Snare.wav");
        writeWav (file, makeSine (1, 17640, 44100.0, 440.0, 0.5f), 44100.0);
        return SlotTestHelpers::loadAndWait (slotOf (editor, index), file);
    }

    ScopedTempFolder temp;
};

TEST_F (OnScreenEditor, TabAndShiftTabWalkTheControlsInReadingOrderAndComeRound)
{
    const auto order = expectedFocusOrder();

    // Pairs each key with the walk it should make: Shift+Tab goes through the same list reversed.
    for (const auto& [key, walked] : { std::pair (juce::KeyPress (juce::KeyPress::tabKey), order),
                                       std::pair (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0),
                                                  [order] { auto reversed = order; std::reverse (reversed.begin(), reversed.end()); return reversed; }()) })
    {
        SCOPED_TRACE (key.getTextDescription());
        // Starting from the editor itself, the first Tab reaches the first control and the first
        // Shift+Tab the last one.
        editor.grabKeyboardFocus();
        juce::StringArray visited;

        // One press more than there are controls, so that the last press has to come round: for
        // three controls a, b, c the visits are a, b, c, a.
        for (int i = 0; i <= order.size(); ++i)
        {
            EXPECT_TRUE (press (key));
            visited.add (pathOf (focused()));
        }

        EXPECT_EQ (visited.joinIntoString (" "), (walked.joinIntoString (" ") + " " + walked[0]));
    }
}

TEST_F (OnScreenEditor, AFocusedControlIsOutlinedInBlueAndNothingElseChanges)
{
    // Taken while the editor itself holds the focus from SetUp, so no control is outlined yet.
    const auto unfocused = editor.createComponentSnapshot (editor.getLocalBounds());

    for (auto* control : std::initializer_list<juce::Component*> { &slotOf (editor, 2), &sampleNameLabelOf (slotOf (editor, 2)),
                                                                   &bankNumberLabelOf (editor), &exportButtonOf (editor) })
    {
        SCOPED_TRACE (pathOf (control));
        // The colour is checked before the focus moves here too, so a control that is blue all the
        // time would fail.
        EXPECT_EQ (outlineOf (*control), TolvaColours::border);
        control->grabKeyboardFocus();
        EXPECT_EQ (outlineOf (*control), TolvaColours::blue);
    }

    // The editor itself holding the focus shows no control as focused.
    editor.grabKeyboardFocus();
    const auto after = editor.createComponentSnapshot (editor.getLocalBounds());
    // Comparing the whole picture finds an outline left behind on any of the controls visited
    // above.
    EXPECT_TRUE (ImageChecks::samePixels (unfocused, after));
}

TEST_F (OnScreenEditor, EnterLoadsAndDeleteOrBackspaceClearsTheFocusedSlotOnly)
{
    for (const auto key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
    {
        SCOPED_TRACE (juce::KeyPress (key).getTextDescription());
        // Loaded anew for each key, because the key before it has cleared the slot.
        ASSERT_TRUE (loadInto (2));

        // On the slot's name field the key is the field's, not the slot's.
        sampleNameLabelOf (slotOf (editor, 2)).grabKeyboardFocus();
        // The result is ignored: whether the name field takes the key does not matter here, as
        // long as the slot keeps its sample.
        press (juce::KeyPress (key));
        EXPECT_NE (editor.getModel().slot (2).sample, nullptr);

        slotOf (editor, 2).grabKeyboardFocus();
        EXPECT_TRUE (press (juce::KeyPress (key)));
        EXPECT_EQ (editor.getModel().slot (2).sample, nullptr);
        // Clearing takes the file's name away as well: "Snare" gives way to the standard name of
        // the third slot.
        EXPECT_EQ (sampleNameLabelOf (slotOf (editor, 2)).getText(), "Chan 3");
    }

    // Finds the dialog by its title among the top-level windows. It opens with a delay, so this is
    // polled from the message loop below.
    const auto dialogIsOpen = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->getName() == "Select a Wave/AIF/MP3 file to play...")
                return true;

        return false;
    };

    slotOf (editor, 5).grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (runMessageLoopUntil (dialogIsOpen, 5000)) << "Enter opened no load dialog";
}

TEST_F (OnScreenEditor, TabOnlyPassesANameEnterOpensItAndTabCommitsIt)
{
    auto& name = sampleNameLabelOf (slotOf (editor, 0));
    slotOf (editor, 0).grabKeyboardFocus();

    press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (focused(), &name);
    EXPECT_FALSE (name.isBeingEdited());
    // The name must still count as a standard one, as Tab moved across it without opening it.
    EXPECT_EQ (editor.getModel().nameSource (0), Vesk::NameSource::standard) << "passing the name claimed it";

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (name.isBeingEdited());

    // A key press with no key code, just the character it types, which is what the text editor
    // inserts.
    for (auto c : juce::String ("Kick"))
        press (juce::KeyPress (0, {}, c));

    press (juce::KeyPress (juce::KeyPress::tabKey));
    // Checked without running the message loop, so Tab must both store the text and move on while
    // the key is being handled.
    EXPECT_EQ (editor.getModel().slot (0).name, "Kick");
    EXPECT_EQ (pathOf (focused()), "slot2");
}

TEST_F (OnScreenEditor, EnterOrEscapeClosesANameAndTheNameKeepsTheKeyboardHoweverItWasOpened)
{
    auto& name = sampleNameLabelOf (slotOf (editor, 0));

    for (const auto closingKey : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (closingKey == juce::KeyPress::returnKey ? "Enter" : "Escape");
        slotOf (editor, 0).grabKeyboardFocus();
        press (juce::KeyPress (juce::KeyPress::tabKey));
        press (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (name.isBeingEdited());

        // The text editor tells of Enter and Escape through the message loop.
        press (juce::KeyPress (closingKey));
        // The next check of the focus makes sense once the editor is gone; before that, focused()
        // would return the label in any case.
        EXPECT_TRUE (runMessageLoopUntil ([&name] { return ! name.isBeingEdited(); }, 2000));
        EXPECT_EQ (focused(), &name);

        press (juce::KeyPress (juce::KeyPress::tabKey));
        EXPECT_EQ (pathOf (focused()), "slot2");
    }

    // A name opened by a click keeps it too: the user goes on from where the typing was.
    name.showEditor();
    ASSERT_TRUE (name.isBeingEdited());
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runMessageLoopUntil ([&name] { return ! name.isBeingEdited(); }, 2000));
    EXPECT_EQ (focused(), &name);
    press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (pathOf (focused()), "slot2");
}

//==============================================================================
namespace
{
    /** The commands that the keys invoked, in order. */
    struct InvokedCommands : juce::ApplicationCommandManagerListener
    {
        juce::Array<juce::CommandID> ids;

        // Takes down the ID alone, in the order the manager reports the commands, whichever way
        // they were invoked.
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { ids.add (info.commandID); }
        void applicationCommandListChanged() override {}
    };

    bool windowIsOpen (const juce::String& title)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->getName() == title)
                return true;

        return false;
    }
}

TEST_F (OnScreenEditor, EveryKeyOfTheCommandTablePerformsItsCommand)
{
    namespace IDs = Vesk::CommandIDs;
    auto& commands = editor.getCommands();
    InvokedCommands invoked;
    commands.getManager().addListener (&invoked);

    // Counting callbacks take the place of the window's own actions, so the keys for them can be
    // pressed here and their calls counted.
    int quits = 0, menuBarsShown = 0, browserToggles = 0;
    commands.quit = [&quits] { ++quits; };
    commands.showMenuBar = [&menuBarsShown] { ++menuBarsShown; };
    commands.toggleBrowser = [&browserToggles] { ++browserToggles; };

    auto& slot1 = slotOf (editor, 0);
    auto& slot1Name = sampleNameLabelOf (slot1);
    const auto focusOn = [] (juce::Component& control) { return [&control] { control.grabKeyboardFocus(); }; };
    const auto nothing = [] {};
    const auto dialogOpens = [] (const juce::String& title)
    {
        // The title is copied into both lambdas: they run after dialogOpens has returned, when its
        // parameter no longer exists.
        return [title] { return runMessageLoopUntil ([title] { return windowIsOpen (title); }, 5000); };
    };
    // For these commands the test rests on the invoked ID alone, as this condition holds at once.
    const auto heardOnly = [] { return true; };   // the preview mixer's tests hear what they do

    // What lets each command act, and what shows that it did.
    struct Check
    {
        // Runs before the key is pressed and puts the focus or the model in the state the command
        // needs; acted runs after it and may run the message loop while it waits.
        std::function<void()> prepare;
        std::function<bool()> acted;
    };

    // Save and Save as expect the same dialog, since the session has no file yet. Undo needs a
    // change to take back, and redo needs one already taken back.
    std::map<juce::CommandID, Check> checks {
        { IDs::focusNext,        { focusOn (slot1),     [&] { return focused() == &slot1Name; } } },
        { IDs::focusPrevious,    { focusOn (slot1Name), [&] { return focused() == &slot1; } } },
        { IDs::loadFocusedSlot,  { focusOn (slotOf (editor, 5)), dialogOpens ("Select a Wave/AIF/MP3 file to play...") } },
        { IDs::clearFocusedSlot, { [&] { ASSERT_TRUE (loadInto (2)); slotOf (editor, 2).grabKeyboardFocus(); },
                                   [&] { return editor.getModel().slot (2).sample == nullptr; } } },
        { IDs::stopAll,          { nothing, heardOnly } },
        { IDs::openBank,         { nothing, dialogOpens ("Open a bank folder...") } },
        { IDs::openSession,      { nothing, dialogOpens ("Open a session...") } },
        { IDs::openCard,         { nothing, dialogOpens ("Open a card...") } },
        { IDs::save,             { nothing, dialogOpens ("Save the session as...") } },
        { IDs::saveAs,           { nothing, dialogOpens ("Save the session as...") } },
        { IDs::startExport,       { nothing, dialogOpens ("Select export location...") } },
        { IDs::undo,             { [&] { editor.getModel().setBankName ("Walk"); }, [&] { return editor.getModel().bank().name != "Walk"; } } },
        { IDs::redo,             { [&] { editor.getModel().setBankName ("Walk"); editor.getLoads().undo(); },
                                   [&] { return editor.getModel().bank().name == "Walk"; } } },
        { IDs::quit,             { nothing, [&quits] { return quits == 1; } } },
        { IDs::showMenuBar,      { nothing, [&menuBarsShown] { return menuBarsShown == 1; } } },
        { IDs::toggleBrowser,    { nothing, [&browserToggles] { return browserToggles == 1; } } },
    };

    // The play commands have consecutive IDs, one per slot, so playSlot1 + 2 belongs to the third
    // slot.
    for (int i = 0; i < Vesk::TolvaAppWindow::numSlots; ++i)
        checks[IDs::playSlot1 + i] = { nothing, heardOnly };

    for (const auto& command : Vesk::commandTable())
    {
        const auto check = checks.find (command.id);
        // A command added to the table fails here until it has an entry in the map above.
        ASSERT_NE (check, checks.end()) << command.name << ": a command without a check here";

        for (const auto& key : command.keys)
        {
            SCOPED_TRACE (command.name + ", " + Vesk::keyText (key));
            // The checks expect exactly one call, so the counters start from zero for each key,
            // also for a second key of the same command.
            quits = menuBarsShown = browserToggles = 0;
            editor.grabKeyboardFocus();
            check->second.prepare();
            // Cleared after the preparation, so that the list holds just what the key press
            // invokes.
            invoked.ids.clear();

            EXPECT_TRUE (press (key));
            EXPECT_EQ (invoked.ids, juce::Array<juce::CommandID> { command.id });
            EXPECT_TRUE (check->second.acted());

            // A dialog the command opened closes unanswered, and whatever its closing started ends.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            // Closing goes through the message loop. The wait matters because dialogs are found by
            // title: one left over from Save would satisfy the check of Save as without that
            // command doing anything.
            EXPECT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000));
            EXPECT_TRUE (runMessageLoopUntil ([this] { return ! editor.getExport().isRunning(); }, 30000));
        }
    }

    // The editor and its manager outlive this local listener, so it has to be taken off before it
    // is destroyed.
    commands.getManager().removeListener (&invoked);
}

TEST_F (OnScreenEditor, WhileANameIsTypedTheUndoKeysUndoTheTypingAndNotTheEditor)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    editor.getModel().setBankName ("Set");      // a step the editor's undo would take back

    auto& name = sampleNameLabelOf (slotOf (editor, 0));
    name.grabKeyboardFocus();
    press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (name.isBeingEdited());
    // The text the name opened with, to which a single undo has to return after all four letters.
    const auto before = name.getCurrentTextEditor()->getText();

    for (auto c : juce::String ("Kick"))
        press (juce::KeyPress (0, {}, c));

    InvokedCommands invoked;
    editor.getCommands().getManager().addListener (&invoked);

    // Each round ends as it began: Ctrl+Z takes "Kick" back to the old text and the redo key
    // restores it, so the second redo key starts from the same state.
    for (const auto& redo : { juce::KeyPress ('z', ctrl | shift, 0), juce::KeyPress ('y', ctrl, 0) })
    {
        SCOPED_TRACE (Vesk::keyText (redo));
        EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
        EXPECT_EQ (name.getCurrentTextEditor()->getText(), before);
        EXPECT_TRUE (press (redo));
        EXPECT_EQ (name.getCurrentTextEditor()->getText(), "Kick");
    }

    // An empty list shows that the text editor used up the keys before the command mappings saw
    // them, and the bank name shows that the editor's own step was left alone.
    EXPECT_TRUE (invoked.ids.isEmpty());
    EXPECT_EQ (editor.getModel().bank().name, "Set");
    editor.getCommands().getManager().removeListener (&invoked);
}

//==============================================================================
namespace
{
    struct AccessibleControl
    {
        juce::AccessibilityRole role;
        juce::String title;
    };

    /** Every control in the handler tree below the handler, by its path. */
    void collectHandlers (juce::AccessibilityHandler& handler, std::map<juce::String, AccessibleControl>& found)
    {
        // Walks down the tree depth first; the starting handler itself is not recorded. Controls
        // with the same path overwrite each other, so one needs its own ID to be looked up
        // reliably.
        for (auto* child : handler.getChildren())
        {
            found[pathOf (&child->getComponent())] = { child->getRole(), child->getTitle() };
            collectHandlers (*child, found);
        }
    }
}

TEST_F (OnScreenEditor, EveryControlHasARoleAndATitleAndASlotReadsWhatItHolds)
{
    ASSERT_TRUE (loadInto (2));
    // JUCE gives a component a handler while it has a native window, so this needs the fixture.
    auto* root = editor.getAccessibilityHandler();
    ASSERT_NE (root, nullptr);

    std::map<juce::String, AccessibleControl> found;
    collectHandlers (*root, found);

    using Role = juce::AccessibilityRole;
    // Covers a filled slot and an empty one: index 2 was loaded above and is read as slot 3, with
    // the file's name and its length of 0.4 s, while slot 4 was left alone.
    const struct { const char* path; Role role; const char* title; } expected[] = {
        { "slot3",            Role::group,        "Slot 3, Snare, 0.4 s" },
        { "slot4",            Role::group,        "Slot 4, empty" },
        { "slot3/play",       Role::button,       "Play or stop slot 3" },
        { "slot3/open",       Role::button,       "Load files into slot 3" },
        { "slot4/open",       Role::button,       "Load files into slot 4" },
        { "slot3/sampleName", Role::editableText, "Name of slot 3" },
        { "bankNumber",       Role::editableText, "Bank number" },
        { "bankName",         Role::editableText, "Bank name" },
        { "export",           Role::button,       "Export" },
    };

    for (const auto& control : expected)
    {
        SCOPED_TRACE (control.path);
        const auto entry = found.find (control.path);
        ASSERT_NE (entry, found.end()) << "not in the accessibility tree";
        EXPECT_EQ (entry->second.role, control.role);
        EXPECT_EQ (entry->second.title, control.title);
    }

    // Goes over everything found, beyond the table above, so that a new button, text field or
    // group without a title fails too. Other roles may go untitled.
    for (const auto& [path, control] : found)
    {
        const auto interactive = control.role == Role::button || control.role == Role::editableText || control.role == Role::group;
        EXPECT_TRUE (! interactive || control.title.isNotEmpty()) << path << " has no title";
    }

    EXPECT_EQ (found.count ("slot8/sampleName"), 1u) << "every slot's controls are in the tree";
}
