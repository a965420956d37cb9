/*
 * Exercises the menu of conversion choices without showing it: the editor builds a menu, which is
 * turned into a line of text to compare or has an item's action called directly. A choice goes
 * into the editor's model and into a settings file in the scratch folder, where the next editor
 * finds it. An export converts the samples with the choices and names in the status line those
 * that differ from the standard. Ticks are set when a menu is built, so the fixture asks for a new
 * one each time.
 */
#include "gui/app/TolvaAppWindow.h"

#include "gui/look/TolvaColours.h"
#include "EditorTestHelpers.h"
#include "MouseEvents.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

using Options = Vesk::ConversionOptions;
using namespace Widgets;

namespace
{
    /** The menu as a line: section headers in brackets, ticked items starred. */
    juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray parts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            parts.add (item.isSectionHeader ? "[" + item.text + "]" : (item.isTicked ? "*" : "") + item.text);
        }

        return parts.joinIntoString (" | ");
    }

    /** Does what clicking the item with that text in the menu does. */
    void choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        // Headers are passed over even if their text matches. The first match ends the search, and
        // running out of items fails the test, so a misspelt text does not pass unnoticed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (! item.isSectionHeader && item.text == text)
            {
                // A user could not click a disabled item, and one without an action would do
                // nothing, so both fail here before the call.
                ASSERT_TRUE (item.isEnabled) << text;
                ASSERT_NE (item.action, nullptr) << text;
                item.action();
                return;
            }
        }

        FAIL() << "no item " << text;
    }

    juce::MouseEvent pressOn (juce::Component& component, juce::ModifierKeys::Flags button)
    {
        return MouseEvents::at (component, { 10.0f, 10.0f }, { 10.0f, 10.0f }, 1, juce::ModifierKeys (button));
    }
}

//==============================================================================
class ConversionMenu : public testing::Test
{
protected:
    // Must stay above editor: members are initialised in the order of their declaration, and
    // open() reads temp.folder for the settings.
    TestFixtures::ScopedTempFolder temp;
    std::unique_ptr<Vesk::TolvaAppWindow> editor = open();

    /** The editor as the program opens it, with its settings file in the scratch folder. */
    std::unique_ptr<Vesk::TolvaAppWindow> open() const
    {
        return std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none, settingsOptions());
    }

    // The folder stays the same for the whole test, so an editor opened later finds what the one
    // before it saved.
    juce::PropertiesFile::Options settingsOptions() const
    {
        return EditorTestHelpers::settingsIn (temp.folder);
    }

    // This member hides the free function of the same name inside the fixture, hence the leading
    // :: in its body.
    void choose (const juce::String& text)
    {
        ::choose (editor->createConversionMenu(), text);
    }

    juce::String menu() const
    {
        return describe (editor->createConversionMenu());
    }

    juce::String status() const         { return editor->getModel().status().text; }
    juce::String statusTooltip() const  { return statusLabelOf (*editor).getTooltip(); }
    juce::Colour statusColour() const   { return statusLabelOf (*editor).findColour (juce::Label::textColourId); }
};

TEST_F (ConversionMenu, ListsEveryChoiceWithTheCurrentOnesTicked)
{
    EXPECT_EQ (menu(), "[Resampler] | *Standard (as the module's files have always been made) | High quality (band-limited) | [Mono from] | *First channel | Mix of all channels | Left channel | Right channel | [Dither] | *No dither | TPDF dither");

    // A choice moves the star within its own section and leaves the others alone: the star at "No
    // dither" stays through both of these.
    choose ("High quality (band-limited)");
    choose ("Right channel");
    EXPECT_EQ (menu(), "[Resampler] | Standard (as the module's files have always been made) | *High quality (band-limited) | [Mono from] | First channel | Mix of all channels | Left channel | *Right channel | [Dither] | *No dither | TPDF dither");

    choose ("Left channel");
    choose ("TPDF dither");
    choose ("Standard (as the module's files have always been made)");
    EXPECT_EQ (menu(), "[Resampler] | *Standard (as the module's files have always been made) | High quality (band-limited) | [Mono from] | First channel | Mix of all channels | *Left channel | Right channel | [Dither] | No dither | *TPDF dither");
}

TEST_F (ConversionMenu, TheChoicesAreKeptForTheNextRun)
{
    choose ("High quality (band-limited)");
    choose ("Mix of all channels");
    choose ("TPDF dither");

    // Saved at once: the file holds them before the editor closes.
    const auto file = settingsOptions().getDefaultFile();
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_TRUE (file.loadFileAsString().contains ("high-quality"));

    // The old editor goes first. Assigning open() straight away would build the new editor while
    // the old one still lived, and the settings would not have to survive its closing.
    editor.reset();
    editor = open();

    auto expected = Options();
    expected.resampler = Options::Resampler::highQuality;
    expected.mono = Options::MonoSource::mix;
    expected.dither = Options::Dither::tpdf;
    EXPECT_EQ (editor->getModel().conversion(), expected);
    EXPECT_EQ (menu(), "[Resampler] | Standard (as the module's files have always been made) | *High quality (band-limited) | [Mono from] | First channel | *Mix of all channels | Left channel | Right channel | [Dither] | No dither | *TPDF dither");

    // The first channel is the default, so this shows that a return to a default is saved too and
    // replaces the mix kept earlier.
    choose ("First channel");
    editor.reset();
    editor = open();
    expected.mono = Options::MonoSource::first;
    EXPECT_EQ (editor->getModel().conversion(), expected);
}

TEST_F (ConversionMenu, AnExportSaysWhichChoicesDifferedFromTheStandard)
{
    const auto source = temp.getChildFile ("kick.wav");
    TestFixtures::writeWav (source, TestFixtures::makeNoise (2, 9000, 0.5f), 96000.0, 24);
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (*editor, 4), source));
    ASSERT_NE (slotOf (*editor, 4).getPreview().getSample(), nullptr);
    const auto card = temp.getChildFile ("card");

    choose ("High quality (band-limited)");
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (*editor, card));
    EXPECT_EQ (status(), "Exported: HQ");
    EXPECT_EQ (statusTooltip(), "Exported with high-quality resampling");
    EXPECT_EQ (statusColour(), TolvaColours::light_text);

    choose ("Right channel");
    choose ("TPDF dither");
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (*editor, card));
    EXPECT_EQ (status(), "Exported: HQ, mono right, TPDF");
    EXPECT_EQ (statusTooltip(), "Exported with high-quality resampling, mono from right, tpdf dither");

    // The slot's file is its sample converted with the choices and the slot's seed.
    const auto alone = temp.getChildFile ("alone.wav");
    // Slot index 4 is channel 5, which gives both the folder "5" and the dither seed 5. The same
    // seed brings the same dither noise, so the two files can be compared byte for byte.
    ASSERT_TRUE (Vesk::writeSampleFile (*slotOf (*editor, 4).getPreview().getSample(), alone, editor->getModel().conversion().withDitherSeed (5)));
    juce::MemoryBlock exported, expected;
    ASSERT_TRUE (card.getChildFile ("Bank 1/5/kick.wav").loadFileAsData (exported));
    ASSERT_TRUE (alone.loadFileAsData (expected));
    EXPECT_TRUE (exported == expected);

    // Failures read as they always did.
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (*editor, juce::File()));
    EXPECT_EQ (status(), "Export fail. Bad file path");
    EXPECT_EQ (statusTooltip(), status()) << "the narrow line's whole text";
    EXPECT_EQ (statusColour(), TolvaColours::warning);

    // With the three choices back at the standard there is nothing to name, so a successful export
    // empties the line and removes the failure.
    choose ("Standard (as the module's files have always been made)");
    choose ("First channel");
    choose ("No dither");
    ASSERT_TRUE (EditorTestHelpers::exportAndWait (*editor, card));
    EXPECT_EQ (status(), "");
}

TEST_F (ConversionMenu, EveryExportStatusFitsTheStatusLineUncut)
{
    // JUCE's label squeezes a text this far before it cuts it short.
    const auto& label = statusLabelOf (*editor);
    // This is the widest text, measured unsqueezed, that still goes in: the inner width divided by
    // the smallest scale. An inner width of 140 with a factor of 0.7, for example, would leave
    // room for 200.
    const auto room = (float) (label.getWidth() - label.getBorderSize().getLeftAndRight())
                          / juce::Font::getDefaultMinimumHorizontalScaleFactor();

    const auto source = temp.getChildFile ("tick.wav");
    TestFixtures::writeWav (source, TestFixtures::makeNoise (2, 100, 0.5f), 44100.0);
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (*editor, 0), source));
    ASSERT_NE (slotOf (*editor, 0).getPreview().getSample(), nullptr);

    // The menu offers 2 resamplers, 4 mono sources and 2 kinds of dither, which makes 2 * 4 * 2 =
    // 16 exports. The sample has just 100 frames, so each has little to convert.
    for (const auto resampler : Vesk::allChoices<Options::Resampler>())
    {
        for (const auto mono : Vesk::allChoices<Options::MonoSource>())
        {
            for (const auto dither : Vesk::allChoices<Options::Dither>())
            {
                choose (Vesk::menuTextOf (resampler));
                choose (Vesk::menuTextOf (mono));
                choose (Vesk::menuTextOf (dither));
                ASSERT_TRUE (EditorTestHelpers::exportAndWait (*editor, temp.getChildFile ("card")));

                EXPECT_LE (label.getFont().getStringWidthFloat (status()), room) << status();
            }
        }
    }
}

TEST_F (ConversionMenu, AChoiceMadeAfterTheEditorClosedChangesNothing)
{
    // The menu and its actions outlive the editor here, so an action has to cope with an editor
    // that is gone. The default options of the next editor show that the settings file was not
    // changed either.
    const auto menuOfClosedEditor = editor->createConversionMenu();
    editor.reset();

    ::choose (menuOfClosedEditor, "TPDF dither");

    editor = open();
    EXPECT_EQ (editor->getModel().conversion(), Options());
}

TEST_F (ConversionMenu, ARightClickOnExportAsksForTheMenuAndALeftOneDoesNot)
{
    auto& button = exportButtonOf (*editor);
    auto menuRequests = 0;
    // Takes the place of the button's handler, so that a request is counted here and opens no
    // menu.
    button.onMenuRequested = [&] { ++menuRequests; };

    button.mouseDown (pressOn (button, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (menuRequests, 1);

    button.mouseDown (pressOn (button, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (menuRequests, 1);
}
