#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** A font of the typeface in a TrueType or OpenType file held in memory, at
    JUCE's default height. Data from which no typeface can be made gives
    JUCE's default sans-serif font instead. */
juce::Font makeFontFromTrueTypeData (const void* data, size_t size);

/** The program's own look: light outlined buttons and labels in the embedded
    typeface. Keeps LookAndFeel_V4's dark scheme for everything it does not set.

    All looks are used on the message thread only.
*/
class TolvaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TolvaLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The one font made from the embedded typeface, built on first use and
        kept until JUCE shuts down.
        Take copies at a point height of your own; never draw with it as it is. */
    static const juce::Font& getRaisonneDemibold();

    // Menus in the program's palette and font, as the rest of the window.
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
};

/** Look of a button that shows one of the embedded black single-colour
    icons, recoloured, in the middle three fifths of the button instead of a
    caption. Each colour's icon is read from its SVG once: a slot repaints its
    buttons many times a second while it plays or loads. */
class IconButtonLookAndFeel : public TolvaLookAndFeel
{
protected:
    IconButtonLookAndFeel (const void* svgData, int svgSize);

    /** Draws the icon in a colour; an icon that cannot be read is left out. */
    void drawIcon (juce::Graphics&, const juce::Button&, juce::Colour);

private:
    const void* const svgData;
    const int svgSize;
    std::map<juce::uint32, std::unique_ptr<juce::Drawable>> iconsByColour;
};

/** Look of a slot's play button: a round play icon instead of a caption. */
class TransportLookAndFeel : public IconButtonLookAndFeel
{
public:
    TransportLookAndFeel();

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** Look of a slot's open button: a page icon instead of a caption. */
class FolderLookAndFeel : public IconButtonLookAndFeel
{
public:
    FolderLookAndFeel();

    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** Look of the editable labels and their in-place editors: no fill, a rounded
    outline that shows the keyboard focus, text at 14 points 10 pixels in. */
class TextFieldLookAndFeel : public TolvaLookAndFeel
{
public:
    TextFieldLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;
};
