/*
 * Renders controls off-screen and compares single pixels, colour extremes and ink boxes with what
 * the look-and-feel classes should draw. The helpers build on each other: a component becomes an
 * image, a scan of that image gives a box, a count or a colour, and the tests compare that result
 * with fixed coordinates or a second rendering. Fixed coordinates hold for one control size, so
 * several tests assert the size before they read pixels. The tests at the end read no pixels: they
 * compare the addresses and types of the looks in use and search the standard error stream for
 * JUCE's assertion messages.
 */
#include "gui/app/TolvaAppWindow.h"
#include "gui/look/TolvaColours.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "ImageChecks.h"
#include "SlotTestHelpers.h"
#include "TestFixtures.h"
#include "Widgets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <typeinfo>

using namespace Widgets;

// Everything here is judged from rendered pixels of the real components,
// painted off-screen with createComponentSnapshot.

namespace
{
    using Predicate = std::function<bool (juce::Colour)>;

    // The snapshot is taken at scale 1, so image coordinates equal component coordinates. A
    // component that is not opaque gives an image with an alpha channel, which the "no fill"
    // checks need.
    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds());
    }

    // The text is hexadecimal with alpha first, so an opaque colour starts with ff. Comparing
    // texts makes a failed check print both colours legibly.
    juce::String hex (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).toString();
    }

    /** The smallest rectangle holding every point of the area for which the test holds; empty if none. */
    juce::Rectangle<int> boundsWhere (juce::Rectangle<int> area, const std::function<bool (int x, int y)>& holds)
    {
        // The first hit replaces the empty start value and later hits widen the box. Hits at (3,
        // 5) and (7, 6) give x 3, y 5, width 5, height 2, so right and bottom lie one past the
        // last hit.
        juce::Rectangle<int> found;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (holds (x, y))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : found.getUnion ({ x, y, 1, 1 });

        return found;
    }

    // The area is in image coordinates and so is the result. A point outside the image reads as
    // transparent black instead of failing.
    juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Rectangle<int> area, const Predicate& matches)
    {
        return boundsWhere (area, [&] (int x, int y) { return matches (image.getPixelAt (x, y)); });
    }

    // Counts with no tolerance of its own; callers that ask "is anything drawn at all" pass a test
    // for alpha above 0 and compare the count with 0.
    int countOf (const juce::Image& image, juce::Rectangle<int> area, const Predicate& matches)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += matches (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }

    /** The pixel of the area that is furthest from the given colour: where a
        drawing over that colour is fully covered, this is the drawing's colour. */
    juce::Colour furthestFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour reference)
    {
        // Sum of the four channel differences. Alpha takes part so that, measured from a
        // transparent reference, a fully covered pixel beats a half-covered one of the same
        // colour.
        auto distance = [reference] (juce::Colour c)
        {
            return std::abs (c.getRed() - reference.getRed()) + std::abs (c.getGreen() - reference.getGreen())
                 + std::abs (c.getBlue() - reference.getBlue()) + std::abs (c.getAlpha() - reference.getAlpha());
        };

        // Starting from the reference means that an area where nothing was drawn returns the
        // reference itself, which the callers' colour comparison then reports.
        auto best = reference;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); distance (c) > distance (best))
                    best = c;

        return best;
    }

    /** Compared premultiplied, so that a nearly transparent pixel counts as nearly nothing. */
    bool differsFrom (juce::Colour a, juce::Colour b, int tolerance)
    {
        // White at alpha 0x10 has premultiplied channels of 0x10, within 0x40 of transparent
        // black. Unpremultiplied, its red would be 0xff away and a barely visible edge would count
        // as a difference.
        const auto p = a.getPixelARGB(), q = b.getPixelARGB();
        return std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
            || std::abs (p.getBlue() - q.getBlue()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance;
    }

    /** Ink drawn over a transparent background, by the same measure as differsFrom. */
    bool isInk (juce::Colour c)
    {
        // A premultiplied channel never exceeds its alpha, so this comes down to alpha above 0x40,
        // whatever the drawing's colour.
        return differsFrom (c, {}, 0x40);
    }

    /** The 2-pixel outline that every outlined control draws 2 pixels in from its edges:
        the pixels on it halfway along each of its four sides. */
    void expectOutline (const juce::Image& image, juce::Colour colour)
    {
        const auto w = image.getWidth(), h = image.getHeight();
        // For a control of 160 by 35 these are x 1, 2, 157 and 158 at y 17, and y 1, 2, 32 and 33
        // at x 80. The colours are compared exactly, so the line has to cover these pixels fully.
        const juce::Point<int> onOutline[] = { { 1, h / 2 }, { 2, h / 2 }, { w - 3, h / 2 }, { w - 2, h / 2 },
                                               { w / 2, 1 }, { w / 2, 2 }, { w / 2, h - 3 }, { w / 2, h - 2 } };

        for (auto p : onOutline)
            EXPECT_EQ (hex (image, p.x, p.y), colour.toString()) << "at " << p.toString();

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the rounded corner";
    }

    /** Where two images of one size differ. */
    juce::Rectangle<int> changedBounds (const juce::Image& a, const juce::Image& b)
    {
        // Only the first image's bounds are scanned, so both must have the same size. The
        // tolerance is the one isInk uses, which keeps boxes from the two helpers comparable.
        return boundsWhere (a.getBounds(), [&] (int x, int y)
                            { return differsFrom (a.getPixelAt (x, y), b.getPixelAt (x, y), 0x40); });
    }

    /** Where a label's text shows: the pixels that change when the text is taken away. */
    juce::Rectangle<int> textInk (juce::Label& label)
    {
        const auto text = label.getText();
        const auto withText = snapshot (label);
        // Sent without notification, so that the label's listeners do not take the momentary empty
        // text for an edit. The text is put back the same way below, and the caller finds the
        // label as it was.
        label.setText ({}, juce::dontSendNotification);
        const auto withoutText = snapshot (label);
        label.setText (text, juce::dontSendNotification);
        return changedBounds (withText, withoutText);
    }

    /** The ink of a text as drawn with this font into an area of this size. */
    juce::Rectangle<int> referenceTextInk (const juce::String& text, const juce::Font& font,
                                           juce::Rectangle<int> area, juce::Justification justification)
    {
        // The image starts at the origin, not at the area's corner, so the resulting box is in the
        // label's own coordinates and keeps the indent.
        juce::Image image (juce::Image::ARGB, area.getRight(), area.getBottom(), true);

        {
            // The inner block ends the graphics context before the pixels are read. Black serves
            // for text of any colour, because isInk depends on alpha alone.
            juce::Graphics g (image);
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawFittedText (text, area, justification, 1);
        }

        return boundsOf (image, image.getBounds(), isInk);
    }

    juce::File writeTestSample (const TestFixtures::ScopedTempFolder& folder)
    {
        // 4410 frames at 44100 Hz last a tenth of a second, which keeps the loads in these tests
        // short.
        const auto file = folder.getChildFile ("kick.wav");
        TestFixtures::writeWav (file, TestFixtures::makeSine (1, 4410, 44100.0, 440.0, 0.5f), 44100.0);
        return file;
    }
}

//==============================================================================
TEST (BaseLook, ExportButtonHasItsFillOutlineAndCaption)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& button = exportButtonOf (editor);
    // The pixel positions below are worked out for exactly this size, so another size stops the
    // test here instead of giving misleading colour failures.
    ASSERT_EQ (button.getBounds().getWidth(), 160);
    ASSERT_EQ (button.getBounds().getHeight(), 35);
    // Leaves out 4 pixels on each side. The outline occupies the second and third pixel from the
    // edge, so its colour cannot be mistaken for the caption's.
    const juce::Rectangle<int> textArea (4, 4, 152, 27);

    const auto normal = snapshot (button);
    expectOutline (normal, TolvaColours::border);
    // Both points are at half height near the ends, beside the centred caption, so they show the
    // bare fill.
    EXPECT_EQ (hex (normal, 10, 17), TolvaColours::background.toString());
    EXPECT_EQ (hex (normal, 150, 17), TolvaColours::background.toString());
    EXPECT_EQ (furthestFrom (normal, textArea, TolvaColours::background).toString(), TolvaColours::dark_text.toString());

    const auto caption = boundsOf (normal, textArea, [] (juce::Colour c) { return differsFrom (c, TolvaColours::background, 0x40); });
    // The middle of a 160 by 35 button is (80, 17.5). The vertical tolerance is wider because the
    // ink box follows the letters' ascenders and descenders, not the line's centre.
    EXPECT_NEAR (caption.toFloat().getCentreX(), 80.0f, 1.5f);
    EXPECT_NEAR (caption.toFloat().getCentreY(), 17.5f, 2.0f);

    // The state is set directly, so no mouse event is needed. Only the fill is expected to change,
    // and furthestFrom needs the new fill as its reference to find the caption again.
    button.setState (juce::Button::buttonDown);
    const auto pressed = snapshot (button);
    EXPECT_EQ (hex (pressed, 10, 17), "ffdee1e2");
    expectOutline (pressed, TolvaColours::border);
    EXPECT_EQ (furthestFrom (pressed, textArea, juce::Colour (0xffdee1e2)).toString(), TolvaColours::dark_text.toString());

    // Neither hovering nor the toggle state shows.
    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (ImageChecks::samePixels (snapshot (button), normal));

    button.setState (juce::Button::buttonNormal);
    // Sent without notification, so that nothing reacts to the toggle. Both snapshots must equal
    // the first one exactly, which also shows that the pressed fill is gone.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (ImageChecks::samePixels (snapshot (button), normal));
}

TEST (BaseLook, DisabledButtonDrawsItsCaptionHalfTransparent)
{
    // Declared first and so destroyed last: a look has to outlive the components that were given
    // it.
    TolvaLookAndFeel look;
    juce::Component parent;
    juce::TextButton button ("Export");
    button.setLookAndFeel (&look);
    button.setSize (160, 35);
    parent.addAndMakeVisible (button);
    const juce::Rectangle<int> textArea (4, 4, 152, 27);

    const auto enabled = snapshot (button);

    // With the body made invisible only the caption is left to measure.
    juce::TextButton bare ("Export");
    bare.setLookAndFeel (&look);
    bare.setSize (160, 35);
    bare.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    bare.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    parent.addAndMakeVisible (bare);
    // The reference measurement: enabled, the caption reaches full alpha, so the lower alpha found
    // below comes from disabling and not from thin letters.
    EXPECT_EQ (furthestFrom (snapshot (bare), textArea, {}).getAlpha(), 0xff);

    // A component counts as disabled when it or a parent is disabled, so both routes have to give
    // the same drawing.
    const std::pair<const char*, std::function<void (bool)>> disablers[] = {
        { "the buttons themselves", [&] (bool e) { button.setEnabled (e); bare.setEnabled (e); } },
        { "their parent",           [&] (bool e) { parent.setEnabled (e); } },
    };

    for (const auto& [description, setEnabled] : disablers)
    {
        SCOPED_TRACE (description);
        setEnabled (false);
        ASSERT_FALSE (button.isEnabled());
        ASSERT_FALSE (bare.isEnabled());

        // The filled button shows that outline and fill stay as they are when disabled. Its
        // caption is blended with the fill, so the alpha has to be measured on the bare button.
        const auto image = snapshot (button);
        expectOutline (image, TolvaColours::border);
        EXPECT_EQ (hex (image, 10, 17), TolvaColours::background.toString());
        EXPECT_FALSE (ImageChecks::samePixels (image, enabled));

        const auto caption = furthestFrom (snapshot (bare), textArea, {});
        // Half of 255 is 127.5, which rounds to 128, that is 0x80.
        EXPECT_EQ (caption.getAlpha(), 0x80);
        // With alpha set back to full, only the colour is compared. At half alpha one step of a
        // premultiplied channel stands for about two steps of colour, hence the tolerance of 2.
        EXPECT_FALSE (differsFrom (caption.withAlpha ((juce::uint8) 0xff), TolvaColours::dark_text, 2)) << caption.toString();

        // The next route has to start from enabled buttons; otherwise it would pass because of the
        // previous one.
        setEnabled (true);
    }
}

TEST (BaseLook, ButtonsFiveOrFewerPixelsHighDrawNoCaption)
{
    TolvaLookAndFeel look;

    // Heights 5 and 6 lie on either side of the limit; 3 and 35 check that the rule holds further
    // away from it.
    for (auto [height, expectCaption] : { std::pair { 3, false }, { 5, false }, { 6, true }, { 35, true } })
    {
        SCOPED_TRACE ("height " + juce::String (height));
        juce::TextButton button ("Export");
        button.setLookAndFeel (&look);
        button.setSize (200, height);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

        const auto image = snapshot (button);
        // Any alpha above 0 counts here, not just isInk, because a caption in a button 6 pixels
        // high may be too faint for that threshold.
        EXPECT_EQ (countOf (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0, expectCaption);
    }
}

TEST (BaseLook, ConnectedEdgesHalveTheCaptionIndent)
{
    // 35 pixels high: the indent unit is 4 and the corner 17, so an edge's indent
    // is 17 / 4 = 4, or 17 / 8 = 2 on a connected edge; the centred caption moves
    // by half the difference.
    TolvaLookAndFeel look;
    juce::TextButton button ("Export");
    button.setLookAndFeel (&look);
    button.setSize (160, 35);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    const auto plain = snapshot (button);
    // The box is taken over the whole button. An outline in the picture would pin it to the edges
    // and hide the shift, so the body has to be fully transparent.
    const auto plainCaption = boundsOf (plain, plain.getBounds(), isInk);

    // Unconnected, the caption's area runs from 4 to 156 with its centre at 80. Connected on the
    // left it runs from 2 to 156, centre 79; on the right from 4 to 158, centre 81; on both sides
    // from 2 to 158, centre 80 again.
    for (auto [edges, shift] : { std::pair { (int) juce::Button::ConnectedOnLeft, -1 },
                                 { (int) juce::Button::ConnectedOnRight, 1 },
                                 { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, 0 } })
    {
        SCOPED_TRACE (edges);
        button.setConnectedEdges (edges);
        const auto image = snapshot (button);
        // Comparing the whole box, not only its centre, also shows that the caption keeps its size
        // and height.
        EXPECT_EQ (boundsOf (image, image.getBounds(), isInk), plainCaption.translated (shift, 0));
    }
}

//==============================================================================
TEST (IconLooks, PlayIconIsLightWhileTheSlotIsEmptyAndDarkOnceLoaded)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;
    // This slot size gives a play button 35 pixels wide, which the two probe points below depend
    // on.
    slot.setSize (254, 154);
    auto& button = playButtonOf (slot);
    ASSERT_EQ (button.getWidth(), 35);

    // (17, 9) lies on the disc above the triangle, (17, 17) inside the triangle cut out of it.
    const auto empty = snapshot (button);
    EXPECT_EQ (hex (empty, 17, 9), TolvaColours::border.toString());
    EXPECT_EQ (hex (empty, 17, 17), TolvaColours::background.toString());
    expectOutline (empty, TolvaColours::border);

    TestFixtures::ScopedTempFolder folder;
    ASSERT_TRUE (SlotTestHelpers::showLoadedFile (slot, writeTestSample (folder)));
    ASSERT_TRUE (button.isEnabled());

    const auto loaded = snapshot (button);
    EXPECT_EQ (hex (loaded, 17, 9), TolvaColours::dark_text.toString());
    EXPECT_EQ (hex (loaded, 17, 17), TolvaColours::background.toString());
    expectOutline (loaded, TolvaColours::border);

    // A press darkens the body, never the icon.
    button.setState (juce::Button::buttonDown);
    const auto pressed = snapshot (button);
    EXPECT_EQ (hex (pressed, 17, 9), TolvaColours::dark_text.toString());
    // The triangle is a hole in the disc, so the point inside it shows the button's body and takes
    // the pressed colour, while the disc keeps its own.
    EXPECT_EQ (hex (pressed, 17, 17), "ffdee1e2");
}

TEST (IconLooks, PageIconIsDarkInBothStatesAndCentredInItsPortraitShape)
{
    SlotTestHelpers::LoneSlot lone;
    auto& slot = lone.slot;
    slot.setSize (254, 154);
    auto& button = openButtonOf (slot);
    ASSERT_EQ (button.getWidth(), 35);

    // The icon area is (7, 7, 21, 21); the page, 392 by 512.309, fills its height.
    const auto expectedWidth = 21.0f * 392.0f / 512.309f;
    const juce::Rectangle<int> inside (4, 4, 27, 27);

    // Unlike a text button's caption, this icon must not fade when the button is disabled, so both
    // states have to pass the same checks.
    for (auto enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        button.setEnabled (enabled);
        const auto image = snapshot (button);

        EXPECT_EQ (furthestFrom (image, inside, TolvaColours::background).toString(), TolvaColours::dark_text.toString());

        const auto icon = boundsOf (image, inside, [] (juce::Colour c) { return differsFrom (c, TolvaColours::background, 0x40); });
        EXPECT_EQ (icon.getY(), 7);
        // The bottom is exclusive: 7 + 21 = 28, so the last inked row is 27.
        EXPECT_EQ (icon.getBottom(), 28);
        EXPECT_NEAR ((float) icon.getWidth(), expectedWidth, 1.0f);
        EXPECT_NEAR (icon.toFloat().getCentreX(), 17.5f, 0.5f);
    }
}

//==============================================================================
TEST (TextFieldLook, FieldsShowAnOutlineAndTheirTextTenPixelsIn)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& slot = slotOf (editor, 0);

    const std::pair<juce::Label*, juce::Colour> fields[] = {
        { &bankNameLabelOf (editor), TolvaColours::light_text },
        { &bankNumberLabelOf (editor), TolvaColours::light_text },
        { &sampleNameLabelOf (slot), TolvaColours::border },   // a name nobody has edited yet
    };

    for (auto [label, textColour] : fields)
    {
        SCOPED_TRACE (label->getText());
        // At a height of 35 the middle row is 17, the row in which the fill is probed below.
        ASSERT_EQ (label->getHeight(), 35);
        const auto image = snapshot (*label);

        expectOutline (image, TolvaColours::border);
        // Ten pixels from the right end is clear of the outline, and the texts shown here end
        // before it, so any alpha at this point would be a fill.
        EXPECT_EQ (image.getPixelAt (label->getWidth() - 10, 17).getAlpha(), 0) << "no fill";

        const auto text = textInk (*label);
        ASSERT_FALSE (text.isEmpty());
        // The text begins 10 pixels in; up to 2 more are allowed for the blank margin to the left
        // of the first letter.
        EXPECT_GE (text.getX(), 10);
        EXPECT_LE (text.getX(), 12);

        // Measured from transparent, the furthest pixel is a fully covered one. The box comes from
        // textInk and leaves out the outline, which is the same with and without text.
        const auto ink = furthestFrom (image, text, {});
        EXPECT_EQ (ink.getAlpha(), 0xff);
        EXPECT_EQ (ink.toString(), textColour.toString());

        // Disabling changes nothing in how a field is drawn.
        label->setEnabled (false);
        EXPECT_TRUE (ImageChecks::samePixels (snapshot (*label), image));
        label->setEnabled (true);
    }
}

TEST (TextFieldLook, FieldTenPixelsWideOrLessShowsOnlyItsOutline)
{
    TextFieldLookAndFeel look;
    juce::Label label ({}, "Kick");
    label.setLookAndFeel (&look);
    label.setColour (juce::Label::textColourId, juce::Colours::red);

    // The text starts 10 pixels in, so a field of width 10 has no room left for it, while 40
    // leaves some.
    for (auto [width, expectText] : { std::pair { 10, false }, { 40, true } })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        label.setSize (width, 35);
        const auto image = snapshot (label);
        // Red text can be told from the outline by its hue. Even a faint edge pixel counts,
        // because the colour is read unpremultiplied.
        const auto reddish = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() > c.getGreen() + 0x40; };
        EXPECT_EQ (countOf (image, image.getBounds(), reddish) > 0, expectText);
        EXPECT_EQ (hex (image, 1, 17), TolvaColours::border.toString());
    }
}

TEST (TextFieldLook, OpenEditorTakesOverTheOutlineAndDrawsDarkText)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& label = bankNameLabelOf (editor);
    const auto closed = snapshot (label);

    // The editor becomes a child of the label, so the label's snapshot shows both together.
    label.showEditor();
    auto* textEditor = label.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    textEditor->setHighlightedRegion ({});   // the selection would tint the text
    const auto open = snapshot (label);

    // Without a window nothing can hold the keyboard focus: the editor shows its unfocused outline.
    expectOutline (open, TolvaColours::border);
    EXPECT_FALSE (ImageChecks::samePixels (open, closed));

    // Emptying the editor isolates its text the way textInk does for a label. The picture with
    // text has to be taken first.
    textEditor->setText ({});
    const auto text = changedBounds (open, snapshot (label));
    ASSERT_FALSE (text.isEmpty());
    EXPECT_EQ (furthestFrom (open, text, {}).toString(), TolvaColours::dark_text.toString());

    // The argument discards what the editor holds. Otherwise the emptied text would be stored as
    // the name and the label would no longer match its first picture.
    label.hideEditor (true);
    EXPECT_TRUE (ImageChecks::samePixels (snapshot (label), closed));
}

// The focused outline needs a real window; the Xvfb appearance test clicks into a
// field and checks it. Here the states that need no focus are set directly.
TEST (TextFieldLook, EditorOutlineShowsOnlyForEnabledEditorsAndFillsNothing)
{
    TextFieldLookAndFeel look;
    juce::Component parent;
    juce::TextEditor textEditor;
    textEditor.setSize (160, 35);
    parent.addAndMakeVisible (textEditor);

    struct Case
    {
        const char* description;
        bool readOnly, editorEnabled, parentEnabled;
        bool expectOutline;
    };

    // Read-only editors keep their outline. Disabled ones lose it, whether they or their parent
    // were disabled, so the look has to ask for the effective state and not the editor's own flag.
    const Case cases[] = {
        { "unfocused",        false, true,  true,  true },
        { "read-only",        true,  true,  true,  true },
        { "disabled",         false, false, true,  false },
        { "disabled parent",  false, true,  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        textEditor.setReadOnly (c.readOnly);
        textEditor.setEnabled (c.editorEnabled);
        parent.setEnabled (c.parentEnabled);

        // The image starts fully transparent and the look's two methods are called directly, so
        // every visible pixel comes from them and not from the editor's own painting.
        juce::Image image (juce::Image::ARGB, 160, 35, true);
        {
            juce::Graphics g (image);
            // The size comes from the editor itself, not from these arguments.
            look.fillTextEditorBackground (g, 500, 500, textEditor);
            look.drawTextEditorOutline (g, 500, 500, textEditor);
        }

        if (c.expectOutline)
            expectOutline (image, TolvaColours::border);
        else
            EXPECT_EQ (countOf (image, image.getBounds(), [] (juce::Colour p) { return p.getAlpha() > 0; }), 0);

        EXPECT_EQ (image.getPixelAt (80, 17).getAlpha(), 0) << "no fill";
    }
}

//==============================================================================
TEST (ControlFonts, CaptionsAreTenPointsAndFieldsAndTitlesFourteen)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& slot = slotOf (editor, 0);
    const auto& typeface = TolvaLookAndFeel::getRaisonneDemibold();

    // A field is drawn at 14 points whatever its own font.
    TextFieldLookAndFeel fieldLook;
    juce::Label smallFontField ({}, "Snare");
    smallFontField.setLookAndFeel (&fieldLook);
    // Given 10 points on purpose: the table below expects 14 for it, so a look that used the
    // label's font would fail.
    smallFontField.setFont (typeface.withPointHeight (10.0f));
    smallFontField.setBounds (0, 0, 160, 35);

    const std::pair<juce::Label*, float> cases[] = {
        { &bankNameCaptionOf (editor),   10.0f },
        { &bankNumberCaptionOf (editor), 10.0f },
        { &nameCaptionOf (slot),         10.0f },
        { &channelLabelOf (slot),        14.0f },
        { &bankNameLabelOf (editor),     14.0f },
        { &bankNumberLabelOf (editor),   14.0f },
        { &sampleNameLabelOf (slot),     14.0f },
        { &smallFontField,                14.0f },
    };

    for (auto [label, points] : cases)
    {
        SCOPED_TRACE (label->getText());
        // Asked of the look the label really uses, so the reference text is laid out in the same
        // space as the label's own.
        const auto textArea = label->getLookAndFeel().getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
        const auto justification = label->getJustificationType();

        const auto ink = textInk (*label);
        const auto expected = referenceTextInk (label->getText(), typeface.withPointHeight (points), textArea, justification);
        // 24 minus the size swaps the two: 10 becomes 14 and 14 becomes 10.
        const auto other = referenceTextInk (label->getText(), typeface.withPointHeight (24.0f - points), textArea, justification);

        EXPECT_NEAR (ink.getHeight(), expected.getHeight(), 1) << "ink " << ink.toString();
        EXPECT_NEAR (ink.getWidth(), expected.getWidth(), 1) << "ink " << ink.toString();
        // A label drawn at the wrong size would come within 1 pixel of this reference in height
        // and in width, a sum of at most 2. Asking for more than 2 shows that the measurement can
        // tell the two sizes apart.
        EXPECT_GT (std::abs (ink.getHeight() - other.getHeight()) + std::abs (ink.getWidth() - other.getWidth()), 2);
    }
}

TEST (ControlFonts, CaptionsAreDrawnInTheLightTextColour)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };

    for (auto* label : { &bankNameCaptionOf (editor), &bankNumberCaptionOf (editor),
                         &nameCaptionOf (slotOf (editor, 0)), &channelLabelOf (slotOf (editor, 0)) })
    {
        SCOPED_TRACE (label->getText());
        const auto image = snapshot (*label);
        const auto ink = furthestFrom (image, image.getBounds(), {});
        // Strokes at 10 points may be too thin to cover a pixel completely, so slightly less than
        // full alpha is accepted, and alpha is taken out of the colour comparison.
        EXPECT_GE (ink.getAlpha(), 0xe0);
        EXPECT_FALSE (differsFrom (ink.withAlpha ((juce::uint8) 0xff), TolvaColours::light_text, 2)) << ink.toString();
    }
}

TEST (ControlFonts, StatusLineKeepsJucesDefaultLabelFont)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    statusLabelOf (editor).setText ("Export fail. Bad file path", juce::dontSendNotification);

    TolvaLookAndFeel look;
    juce::Label plain ({}, statusLabelOf (editor).getText());
    plain.setLookAndFeel (&look);
    // Both reference labels take the status line's size, since pixels can be compared only between
    // images of equal size.
    plain.setSize (statusLabelOf (editor).getWidth(), statusLabelOf (editor).getHeight());

    juce::Label embedded ({}, statusLabelOf (editor).getText());
    embedded.setLookAndFeel (&look);
    // The same height as the default font, so only the typeface differs. That this picture is
    // unlike the status line shows that the comparison would notice the wrong font.
    embedded.setFont (TolvaLookAndFeel::getRaisonneDemibold().withHeight (plain.getFont().getHeight()));
    embedded.setSize (plain.getWidth(), plain.getHeight());

    const auto status = snapshot (statusLabelOf (editor));
    EXPECT_TRUE (ImageChecks::samePixels (status, snapshot (plain)));
    EXPECT_FALSE (ImageChecks::samePixels (status, snapshot (embedded)));
}

//==============================================================================
TEST (LookAttachment, EveryControlDrawsWithItsOwnersLookOfTheRightKind)
{
    Vesk::TolvaAppWindow editor { Vesk::TolvaAppWindow::AudioOutput::none };
    auto& base = editor.getLookAndFeel();
    EXPECT_EQ (typeid (base), typeid (TolvaLookAndFeel));

    const auto& fieldLook = bankNameLabelOf (editor).getLookAndFeel();
    EXPECT_EQ (typeid (fieldLook), typeid (TextFieldLookAndFeel));
    EXPECT_EQ (&bankNumberLabelOf (editor).getLookAndFeel(), &fieldLook);

    // A component without a look of its own takes the nearest one set on a parent, so equal
    // addresses show that these controls were given none.
    for (auto* inheriting : std::initializer_list<juce::Component*> { &statusLabelOf (editor), &bankNameCaptionOf (editor),
                                                                      &bankNumberCaptionOf (editor), &exportButtonOf (editor) })
        EXPECT_EQ (&inheriting->getLookAndFeel(), &base);

    std::set<const juce::LookAndFeel*> looks { &base, &fieldLook };

    for (auto* slotInEditor : slotsOf (editor))
    {
        auto& slot = *slotInEditor;
        EXPECT_EQ (&slot.getLookAndFeel(), &base);
        EXPECT_EQ (&nameCaptionOf (slot).getLookAndFeel(), &base);
        EXPECT_EQ (&channelLabelOf (slot).getLookAndFeel(), &base);
        const auto& playLook = playButtonOf (slot).getLookAndFeel();
        const auto& openLook = openButtonOf (slot).getLookAndFeel();
        const auto& nameLook = sampleNameLabelOf (slot).getLookAndFeel();
        EXPECT_EQ (typeid (playLook), typeid (TransportLookAndFeel));
        EXPECT_EQ (typeid (openLook), typeid (FolderLookAndFeel));
        EXPECT_EQ (typeid (nameLook), typeid (TextFieldLookAndFeel));

        for (auto* control : std::initializer_list<juce::Component*> { &playButtonOf (slot), &openButtonOf (slot), &sampleNameLabelOf (slot) })
        {
            // Held by value inside the slot that owns the control.
            const auto* look = reinterpret_cast<const char*> (&control->getLookAndFeel());
            const auto* owner = reinterpret_cast<const char*> (&slot);
            EXPECT_TRUE (look >= owner && look < owner + sizeof (slot));
            // The set keeps each address once, so a look shared by two controls would lower the
            // final count.
            looks.insert (&control->getLookAndFeel());
        }
    }

    // Two looks from the window plus three from each of the eight slots: 2 + 8 * 3 = 26.
    EXPECT_EQ (looks.size(), 26u) << "nothing is shared between slots";
}

namespace
{
    /** Collects what is written to the standard error stream while in scope:
        JUCE's debug build reports failed assertions there. */
    class ScopedStderrCapture
    {
    public:
        ScopedStderrCapture()
        {
            // Text still buffered belongs to the real stream and has to leave before the
            // descriptor is redirected. Redirecting the descriptor itself also catches output that
            // does not go through stdio.
            std::fflush (stderr);
            savedStderr = dup (STDERR_FILENO);
            const auto fd = open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2 (fd, STDERR_FILENO);
            // The standard error descriptor now refers to the file too, so this second one is no
            // longer needed.
            close (fd);
        }

        // Covers a test that ends before finish() is called, so later output reaches the real
        // stream again.
        ~ScopedStderrCapture() { restore(); }

        juce::String finish()
        {
            // Restoring first flushes the remaining text into the file, so that the reading below
            // finds the complete log.
            restore();
            return file.getFile().loadFileAsString();
        }

    private:
        void restore()
        {
            // -1 means already restored, so the destructor does nothing after finish().
            if (savedStderr < 0)
                return;

            // Without this flush, text captured but still buffered would come out on the real
            // stream after the switch.
            std::fflush (stderr);
            dup2 (savedStderr, STDERR_FILENO);
            close (savedStderr);
            savedStderr = -1;
        }

        juce::TemporaryFile file;
        int savedStderr = -1;
    };

    /** LookAndFeel's destructor asserts that no component still uses it. */
    bool reportsLookStillInUse (const juce::String& log)
    {
        // Matches any assertion from that source file, whatever its line number.
        return log.contains ("JUCE Assertion failure in juce_LookAndFeel.cpp");
    }
}

TEST (LookAttachment, ALookDestroyedWhileInUseIsReported)
{
   #if ! JUCE_DEBUG
    GTEST_SKIP() << "JUCE reports failed assertions in debug builds only";
   #endif

    // Shows that the check below can fail: a control outlived by nothing but its look.
    auto look = std::make_unique<TolvaLookAndFeel>();
    // Declared after the look, yet it outlives it, because the look is destroyed by hand below.
    juce::Label label;
    label.setLookAndFeel (look.get());

    ScopedStderrCapture capture;
    look.reset();
    EXPECT_TRUE (reportsLookStillInUse (capture.finish()));
}

TEST (LookAttachment, ClosingTheBankEditorLeavesNoControlOnADestroyedLook)
{
   #if ! JUCE_DEBUG
    GTEST_SKIP() << "JUCE reports failed assertions in debug builds only";
   #endif

    TestFixtures::ScopedTempFolder folder;
    auto editor = std::make_unique<Vesk::TolvaAppWindow> (Vesk::TolvaAppWindow::AudioOutput::none);
    // A loaded slot, an open text editor and one painting bring the window into a used state, so
    // that closing also has to deal with components created along the way.
    ASSERT_TRUE (SlotTestHelpers::loadAndWait (slotOf (*editor, 2), writeTestSample (folder)));
    bankNameLabelOf (*editor).showEditor();
    snapshot (*editor);

    // Starts just before the window is destroyed, so that the log holds nothing from the setup
    // above.
    ScopedStderrCapture capture;
    editor.reset();
    const auto log = capture.finish();
    EXPECT_FALSE (reportsLookStillInUse (log)) << log;
}
