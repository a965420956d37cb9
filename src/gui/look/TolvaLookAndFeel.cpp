/*
 * Loads the program's embedded font and draws its buttons, menus, icons and text fields. The font
 * is made once, on first use, and the drawing methods take resized copies of it. Colours set in
 * the constructors are defaults that a control may override, and the drawing code mostly asks the
 * control for them, sometimes using a JUCE colour id for a purpose other than its name suggests.
 * The icon looks replace a button's caption with a tinted SVG, while the text field look draws
 * labels and editors with the same rounded outline.
 */
#include "gui/look/TolvaLookAndFeel.h"

#include "gui/look/TolvaColours.h"

#include <BinaryData.h>

namespace
{
    constexpr float cornerSize = 8.0f;
    constexpr float outlineThickness = 2.0f;
    constexpr float textPointHeight = 14.0f;

    /** The area inside the 2-pixel margin that every outlined control keeps. */
    juce::Rectangle<float> outlineArea (int width, int height)
    {
        // A control of 100 by 30 gives 96 by 26 at (2, 2). The 2-pixel stroke is centred on that
        // edge, so it covers pixels 1 to 3 and isn't clipped.
        return { 2.0f, 2.0f, (float) (width - 4), (float) (height - 4) };
    }

    /** The sfnt version tags of TrueType and OpenType files and collections. */
    bool startsLikeFontFile (const void* data, size_t size)
    {
        constexpr size_t offsetTableSize = 12;

        // An sfnt header is 12 bytes long, so shorter data can't be a font, and the four-byte read
        // below stays within the data.
        if (data == nullptr || size < offsetTableSize)
            return false;

        const auto tag = juce::ByteOrder::bigEndianInt (data);

        // Four bytes are read from each tag whatever they hold, so the zeros in the first one
        // don't end it early: it compares as 0x00010000.
        for (const auto* known : { "\0\1\0\0", "true", "OTTO", "ttcf" })
            if (tag == juce::ByteOrder::bigEndianInt (known))
                return true;

        return false;
    }

    /** Keeps the shared font until JUCE shuts down: its typeface caches glyphs,
        which must go with the rest of JUCE's GUI state rather than after it. */
    struct SharedDemiboldFont : public juce::DeletedAtShutdown
    {
        // Clears the singleton's pointer when JUCE deletes the object, so that it isn't left
        // pointing at freed memory.
        ~SharedDemiboldFont() override { clearSingletonInstance(); }

        const juce::Font Raisonne_D_Bold = makeFontFromTrueTypeData (BinaryData::RaisonneProZero_ttf,
                                                                     (size_t) BinaryData::RaisonneProZero_ttfSize);

        // The false lets a later getInstance() create the font again after it has been deleted.
        JUCE_DECLARE_SINGLETON (SharedDemiboldFont, false)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedDemiboldFont)
}

//==============================================================================
juce::Font makeFontFromTrueTypeData (const void* data, size_t size)
{
    // JUCE's FreeType wrapper dereferences a face that it failed to open, so
    // data that is not a font file at all must never reach it.
    if (startsLikeFontFile (data, size))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
            typeface != nullptr && typeface->getName().isNotEmpty())
            return juce::Font (typeface);

    // Data that is refused, or that gives no named typeface, falls back to JUCE's default font, so
    // callers need not test for failure.
    return {};
}

// The on and off text colours are equal because a button here looks the same whether toggled or
// not. buttonOnColourId is used as the outline colour by drawButtonBackground().
TolvaLookAndFeel::TolvaLookAndFeel()
{
    setColour (juce::Label::textColourId,             TolvaColours::light_text);
    setColour (juce::Label::textWhenEditingColourId,  TolvaColours::dark_text);
    setColour (juce::TextButton::buttonColourId,      TolvaColours::background);
    setColour (juce::TextButton::buttonOnColourId,    TolvaColours::border);
    setColour (juce::TextButton::textColourOffId,     TolvaColours::dark_text);
    setColour (juce::TextButton::textColourOnId,      TolvaColours::dark_text);
    setColour (juce::PopupMenu::backgroundColourId,            juce::Colours::white);
    setColour (juce::PopupMenu::textColourId,                  TolvaColours::dark_text);
    setColour (juce::PopupMenu::headerTextColourId,            TolvaColours::light_text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, TolvaColours::blue);
    setColour (juce::PopupMenu::highlightedTextColourId,       juce::Colours::white);
}

// The reference belongs to the shared object and ends with it at JUCE's shutdown; keep a copy of
// the font or ask again rather than store the reference.
const juce::Font& TolvaLookAndFeel::getRaisonneDemibold()
{
    return SharedDemiboldFont::getInstance()->Raisonne_D_Bold;
}

juce::Font TolvaLookAndFeel::getPopupMenuFont()
{
    // JUCE's own height, so that items keep their 22-pixel rows.
    return getRaisonneDemibold().withHeight (17.0f);
}

juce::Font TolvaLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return getRaisonneDemibold().withHeight (15.0f);
}

void TolvaLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.fillAll (TolvaColours::background);
    g.setColour (TolvaColours::border);
    // A line one pixel high along the bottom edge parts the bar from what lies below.
    g.fillRect (0, height - 1, width, 1);
}

void TolvaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool, bool shouldDrawButtonAsDown)
{
    const auto area = outlineArea (button.getWidth(), button.getHeight());

    // The fill ignores toggle and hover state on purpose: only a press shows.
    auto fill = button.findColour (juce::TextButton::buttonColourId);

    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.1f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, cornerSize);

    // Keyboard focus shows in the outline alone. The false counts focus on the button itself and
    // not on a child component.
    g.setColour (button.hasKeyboardFocus (false) ? TolvaColours::blue : button.findColour (juce::TextButton::buttonOnColourId));
    g.drawRoundedRectangle (area, cornerSize, outlineThickness);
}

void TolvaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getRaisonneDemibold().withPointHeight (textPointHeight));
    // Reads the "on" text colour in either toggle state, so a button that wants its own caption
    // colour has to set textColourOnId.
    g.setColour (button.findColour (juce::TextButton::textColourOnId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // A tenth of the height, also used as a divisor below: a height of 4 rounds to 0, which must
    // return before the divisions.
    const auto indent = juce::roundToInt ((float) h * 0.1f);

    // A button this flat has no room for a caption.
    if (indent <= 0)
        return;

    // For 100 by 30 the indent is 3 and the corner 15, so each side keeps 15 / 3 = 5 pixels and
    // the text gets 90. A side joined to another button keeps only 15 / 6 = 2.
    const auto corner = juce::jmin (w, h) / 2;
    const auto left  = corner / (button.isConnectedOnLeft()  ? indent * 2 : indent);
    const auto right = corner / (button.isConnectedOnRight() ? indent * 2 : indent);
    const auto textWidth = w - left - right;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), left, indent, textWidth, h - indent * 2,
                          juce::Justification::centred, 2, 0.5f);
}

//==============================================================================
IconButtonLookAndFeel::IconButtonLookAndFeel (const void* data, int size) : svgData (data), svgSize (size)
{
}

// Draws the SVG in the given colour, keeping one tinted drawable for each colour so that the image
// is parsed on first use and not at each paint.
void IconButtonLookAndFeel::drawIcon (juce::Graphics& g, const juce::Button& button, juce::Colour colour)
{
    auto& icon = iconsByColour[colour.getARGB()];

    if (icon == nullptr)
    {
        icon = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);

        // The entry stays null when the data can't be read, so nothing is drawn and the next paint
        // tries again.
        if (icon == nullptr)
            return;

        // Only black parts take the colour. Once replaced they are no longer found as black, which
        // is why a new colour starts from a fresh drawable.
        icon->replaceColour (juce::Colours::black, colour);
    }

    g.setOpacity (1.0f);

    const auto w = (double) button.getWidth();
    const auto h = (double) button.getHeight();
    // Leaves a fifth of the size free on each side: a button of 50 by 40 draws its icon in 30 by
    // 24 at (10, 8).
    const juce::Rectangle<float> iconArea ((float) (w / 5.0), (float) (h / 5.0),
                                           (float) (w - 2.0 * w / 5.0), (float) (h - 2.0 * h / 5.0));
    icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

TransportLookAndFeel::TransportLookAndFeel()
    : IconButtonLookAndFeel (BinaryData::playroundicon_svg, BinaryData::playroundicon_svgSize)
{
}

// Draws the icon where the caption would go, so the button's text is never shown. A disabled
// button takes the border grey.
void TransportLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawIcon (g, button, button.isEnabled() ? button.findColour (juce::TextButton::textColourOnId)
                                            : TolvaColours::border);
}

FolderLookAndFeel::FolderLookAndFeel()
    : IconButtonLookAndFeel (BinaryData::pageblackicon_svg, BinaryData::pageblackicon_svgSize)
{
}

// Here the two text colour ids mean enabled and disabled rather than toggled on and off, so a
// button sets both to control its icon.
void FolderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawIcon (g, button, button.findColour (button.isEnabled() ? juce::TextButton::textColourOnId
                                                               : juce::TextButton::textColourOffId));
}

//==============================================================================
TextFieldLookAndFeel::TextFieldLookAndFeel()
{
    setColour (juce::Label::textColourId,                 TolvaColours::light_text);
    setColour (juce::Label::textWhenEditingColourId,      TolvaColours::dark_text);
    setColour (juce::TextEditor::textColourId,            TolvaColours::dark_text);
    // Same as the normal text colour, so selecting text changes only what is behind it.
    setColour (juce::TextEditor::highlightedTextColourId, TolvaColours::dark_text);
}

void TextFieldLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Transparent on purpose: the field's own outline is all that shows.
}

void TextFieldLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // A disabled editor gets no outline at all, unlike a read-only one, which keeps the unfocused
    // colour even with the focus.
    if (! editor.isEnabled())
        return;

    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? TolvaColours::light_text : TolvaColours::border);
    g.drawRoundedRectangle (outlineArea (editor.getWidth(), editor.getHeight()), cornerSize, outlineThickness);
}

void TextFieldLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While editing, the in-place editor covers the label and draws its own outline.
    if (label.isBeingEdited())
        return;

    g.setColour (label.hasKeyboardFocus (false) ? TolvaColours::blue : TolvaColours::border);
    g.drawRoundedRectangle (outlineArea (label.getWidth(), label.getHeight()), cornerSize, outlineThickness);

    const auto font = getRaisonneDemibold().withPointHeight (textPointHeight);
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // As many whole lines as fit: an area 36 high with a font 16 high gives 2. At least one is
    // allowed, so a low label still shows its text.
    const auto maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight()));

    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId));
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      maxLines, label.getMinimumHorizontalScale());
}

juce::BorderSize<int> TextFieldLookAndFeel::getLabelBorderSize (juce::Label&)
{
    // The order is top, left, bottom, right: 10 pixels on the left keep the text clear of the
    // rounded outline.
    return { 0, 10, 0, 0 };
}
