/*
 * Checks the resources compiled into the program against the files they were made from, and then
 * what those resources contain. One table of expected entries serves both the test of order and
 * bytes and the test of lookup by name. The SVG images are examined as XML and, for the icons,
 * also as rendered pixels. The typeface is checked through its raw weight value and through the
 * font that the look and feel builds from it, including the fallback for data that is no font.
 */
#include "gui/look/TolvaLookAndFeel.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Pairs an embedded resource with its source file. The pointers refer to the static data of
    // BinaryData and own nothing. In the table, a symbol is the file name without its hyphens and
    // with the dot turned into an underscore: Raisonne-Pro-Zero.ttf becomes RaisonneProZero_ttf.
    struct Resource
    {
        const char* symbol;
        const char* originalName;
        const char* data;
        int size;
        juce::File file;
    };

    // juce::File expects an absolute path, so the macro has to hold one.
    const juce::File resourcesFolder (TOLVA_RESOURCES_DIR);

    /** The table in the order in which the program's build lists it. */
    std::vector<Resource> expectedResources()
    {
        // Order matters, since the first test compares entries index by index. The typeface has a
        // path of its own and is not looked up in the resources folder.
        return {
            { "playroundicon_svg",   "play-round-icon.svg",   BinaryData::playroundicon_svg,   BinaryData::playroundicon_svgSize,
              resourcesFolder.getChildFile ("play-round-icon.svg") },
            { "pageblackicon_svg",   "page-black-icon.svg",   BinaryData::pageblackicon_svg,   BinaryData::pageblackicon_svgSize,
              resourcesFolder.getChildFile ("page-black-icon.svg") },
            { "RaisonneProZero_ttf", "Raisonne-Pro-Zero.ttf", BinaryData::RaisonneProZero_ttf, BinaryData::RaisonneProZero_ttfSize,
              juce::File (TOLVA_TYPEFACE_FILE) },
            { "tolvachef_svg",       "tolva-chef.svg",        BinaryData::tolvachef_svg,       BinaryData::tolvachef_svgSize,
              resourcesFolder.getChildFile ("tolva-chef.svg") },
        };
    }

    std::unique_ptr<juce::XmlElement> parseSvg (const char* data, int size)
    {
        // Gives null when the text is not well-formed XML, so callers assert on the result before
        // using it.
        return juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));
    }

    /** Renders a resource's drawable so that its view box fills the image exactly. */
    juce::Image renderIcon (const char* data, int size, int width, int height)
    {
        auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        // Starts fully transparent. If the data cannot be read as a drawable it stays so, and the
        // tests' checks for opaque black then fail.
        juce::Image image (juce::Image::ARGB, width, height, true);

        if (drawable != nullptr)
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        return image;
    }

    /** The usWeightClass of the font's OS/2 table, or 0 when there is none. */
    int weightClass (const char* data, int size)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        // The number of tables is a big-endian 16-bit value at byte 4 of the file, whatever the
        // byte order of the machine.
        const auto numTables = (int) juce::ByteOrder::bigEndianShort (bytes + 4);

        // The table records follow a 12-byte header and take 16 bytes each, so record 1 covers
        // bytes 28 to 43. The second condition keeps each record that is read inside the data,
        // even if the header claims more tables than fit.
        for (int i = 0; i < numTables && 12 + 16 * (i + 1) <= size; ++i)
        {
            const auto* record = bytes + 12 + 16 * i;

            // Bytes 8 to 11 of the record hold the table's offset from the start of the file, and
            // the weight class lies 4 bytes into that table.
            if (std::memcmp (record, "OS/2", 4) == 0)
                return (int) juce::ByteOrder::bigEndianShort (bytes + juce::ByteOrder::bigEndianInt (record + 8) + 4);
        }

        return 0;
    }
}

//==============================================================================
TEST (BinaryData, HoldsTheResourceFilesInTheirOrder)
{
    const auto resources = expectedResources();
    // Fatal on a mismatch, because the loop indexes both name lists by the size of the expected
    // table.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) resources.size());

    for (size_t i = 0; i < resources.size(); ++i)
    {
        const auto& r = resources[i];
        SCOPED_TRACE (r.symbol);
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.symbol);
        EXPECT_STREQ (BinaryData::originalFilenames[i], r.originalName);

        juce::MemoryBlock fileContent;
        ASSERT_TRUE (r.file.loadFileAsData (fileContent));
        // The embedded size is checked by itself first, so a stale or truncated resource shows up
        // as two differing numbers and not just as unequal bytes.
        EXPECT_EQ ((juce::int64) r.size, r.file.getSize());
        EXPECT_TRUE (fileContent.matches (r.data, (size_t) r.size));
    }
}

TEST (BinaryData, FindsEachResourceByItsSymbolOnly)
{
    for (const auto& r : expectedResources())
    {
        SCOPED_TRACE (r.symbol);
        // A value that no lookup should leave behind: a hit must write the real size and a miss
        // must write 0.
        int size = -1;
        // Compares addresses: the lookup must return the embedded array itself, not a copy.
        EXPECT_EQ (BinaryData::getNamedResource (r.symbol, size), r.data);
        EXPECT_EQ (size, r.size);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.symbol), r.originalName);

        // An original file name is not a symbol.
        size = -1;
        // Size was set back to -1 because the hit above left the real size in it, and the miss has
        // to be seen writing 0.
        EXPECT_EQ (BinaryData::getNamedResource (r.originalName, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (r.originalName), nullptr);
    }

    // Includes near misses: a symbol without its suffix and one that differs only in upper and
    // lower case, so a lookup by prefix or without regard to case would fail here.
    for (const char* unknown : { "playroundicon", "PlayRoundIcon_svg", "missing_svg", "" })
    {
        SCOPED_TRACE (unknown);
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (unknown), nullptr);
    }

    int size = -1;
    // A null name must be treated as a miss like any other, with the size set to 0.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

//==============================================================================
TEST (Resources, IconsAreSingleUncolouredEvenOddPathsInTheirViewBoxes)
{
    struct Icon
    {
        const char* data;
        int size;
        bool hasXmlDeclaration;
        const char* viewBox;
    };

    // The view boxes differ, so they also serve as trace labels that tell which icon failed.
    const Icon icons[] = {
        { BinaryData::playroundicon_svg, BinaryData::playroundicon_svgSize, true,  "0 0 122.88 122.88" },
        { BinaryData::pageblackicon_svg, BinaryData::pageblackicon_svgSize, false, "0 0 392 512.309" },
    };

    for (const auto& icon : icons)
    {
        SCOPED_TRACE (icon.viewBox);
        EXPECT_EQ (juce::String::fromUTF8 (icon.data, icon.size).startsWith ("<?xml"), icon.hasXmlDeclaration);

        const auto svg = parseSvg (icon.data, icon.size);
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->getStringAttribute ("viewBox"), icon.viewBox);
        // With no fill given, SVG paints a shape black. The rendering test below relies on this
        // when it expects opaque black.
        EXPECT_FALSE (svg->hasAttribute ("fill"));

        int paths = 0;

        for (auto* path : svg->getChildWithTagNameIterator ("path"))
        {
            ++paths;
            // Under the even-odd rule a region enclosed twice counts as outside. That is how one
            // path can contain holes such as the play triangle.
            EXPECT_EQ (path->getStringAttribute ("fill-rule"), "evenodd");
            EXPECT_FALSE (path->hasAttribute ("fill"));
            EXPECT_FALSE (path->hasAttribute ("style"));
        }

        EXPECT_EQ (paths, 1);
        // An optional title is discounted: a title and a path give 2 - 1 = 1. With exactly one
        // path counted, nothing else can be a direct child.
        EXPECT_EQ (svg->getNumChildElements() - (svg->getChildByName ("title") != nullptr ? 1 : 0), 1);
    }
}

TEST (Resources, IconShapesHaveTheirHolesCutOut)
{
    // Rendered so that one pixel is one unit of the view box.
    const auto play = renderIcon (BinaryData::playroundicon_svg, BinaryData::playroundicon_svgSize, 123, 123);
    EXPECT_EQ (play.getPixelAt (61, 10).toString(), "ff000000") << "the disc, filled black";
    EXPECT_EQ (play.getPixelAt (62, 61).getAlpha(), 0) << "the play triangle, cut out";
    // This point is about 84 units from the centre, beyond the 61.44 that a disc inside the view
    // box can reach.
    EXPECT_EQ (play.getPixelAt (2, 2).getAlpha(), 0) << "outside the disc";

    const auto page = renderIcon (BinaryData::pageblackicon_svg, BinaryData::pageblackicon_svgSize, 392, 512);
    // Takes pairs of points on either side of an edge, such as on a line and between two lines. A
    // page filled solid would fail the transparent checks, and an empty image the black ones.
    EXPECT_EQ (page.getPixelAt (10, 256).toString(), "ff000000") << "the page's edge";
    EXPECT_EQ (page.getPixelAt (196, 200).getAlpha(), 0) << "the page's inside";
    EXPECT_EQ (page.getPixelAt (196, 258).toString(), "ff000000") << "a text line";
    EXPECT_EQ (page.getPixelAt (196, 300).getAlpha(), 0) << "between two text lines";
    EXPECT_EQ (page.getPixelAt (300, 100).getAlpha(), 0) << "inside the folded corner";
    EXPECT_EQ (page.getPixelAt (385, 5).getAlpha(), 0) << "the corner folded away";
}

TEST (Resources, IllustrationHasItsSizeColourClipPathAndImageMask)
{
    const auto text = juce::String::fromUTF8 (BinaryData::tolvachef_svg, BinaryData::tolvachef_svgSize);
    EXPECT_TRUE (text.startsWith ("<?xml"));

    const auto svg = parseSvg (BinaryData::tolvachef_svg, BinaryData::tolvachef_svgSize);
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getStringAttribute ("width"), "253.82401");
    EXPECT_EQ (svg->getStringAttribute ("height"), "261.72134");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 253.82401 261.72134");

    juce::StringArray colours, clipPaths, masks, clipUsers, maskUsers;
    juce::Image maskImage;

    // A std::function because the lambda calls itself by name. It only collects while it walks the
    // tree, root included; most checks wait until the walk is over, as a user may come before or
    // after the definition it refers to.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
    {
        // Gathers distinct colours only, and "none" does not count as one, so a drawing in a
        // single colour gives a list with one entry.
        for (auto* attribute : { "fill", "stroke" })
            if (e.hasAttribute (attribute) && e.getStringAttribute (attribute) != "none")
                colours.addIfNotAlreadyThere (e.getStringAttribute (attribute));

        if (e.hasTagName ("clipPath"))
            clipPaths.add ("url(#" + e.getStringAttribute ("id") + ")");

        if (e.hasTagName ("mask"))
        {
            masks.add ("url(#" + e.getStringAttribute ("id") + ")");

            if (auto* image = e.getChildByName ("image"))
            {
                // Prefers the older xlink:href and falls back to the plain href, since SVG allows
                // either.
                const auto href = image->getStringAttribute ("xlink:href", image->getStringAttribute ("href"));
                const juce::String prefix ("data:image/png;base64,");
                EXPECT_TRUE (href.startsWith (prefix));

                juce::MemoryOutputStream png;
                // Only the part after the prefix is Base64; the prefix itself would make the
                // decoding fail.
                EXPECT_TRUE (juce::Base64::convertFromBase64 (png, href.substring (prefix.length())));
                // False means that the stream reads the decoded bytes in place, so png has to
                // outlive it. Both live until the end of this block.
                juce::MemoryInputStream pngStream (png.getData(), png.getDataSize(), false);
                maskImage = juce::PNGImageFormat().decodeImage (pngStream);
            }
        }

        if (e.hasAttribute ("clip-path"))
            clipUsers.add (e.getStringAttribute ("clip-path"));

        if (e.hasAttribute ("mask"))
            maskUsers.add (e.getStringAttribute ("mask"));

        for (auto* child : e.getChildIterator())
            visit (*child);
    };

    visit (*svg);

    EXPECT_EQ (colours, juce::StringArray ("#1d1d1b"));
    // Fatal, because the next line reads entry 0. The definition must exist once and also be used
    // by some element.
    ASSERT_EQ (clipPaths.size(), 1);
    EXPECT_TRUE (clipUsers.contains (clipPaths[0]));
    ASSERT_EQ (masks.size(), 1);
    EXPECT_TRUE (maskUsers.contains (masks[0]));

    // Comes before the size checks because an invalid image reports a width and height of 0, which
    // would pass them. It also catches a mask without an image, as maskImage then keeps its
    // invalid default.
    ASSERT_TRUE (maskImage.isValid());
    EXPECT_LE (maskImage.getWidth(), 64);
    EXPECT_LE (maskImage.getHeight(), 64);
}

//==============================================================================
TEST (EmbeddedTypeface, IsADemiboldFaceThatJuceAccepts)
{
    // 600 is the demibold step on the scale where 400 is regular and 700 is bold. It is read from
    // the file itself, so it does not depend on how JUCE names the style.
    EXPECT_EQ (weightClass (BinaryData::RaisonneProZero_ttf, BinaryData::RaisonneProZero_ttfSize), 600);

    const auto& font = TolvaLookAndFeel::getRaisonneDemibold();
    // Compares addresses, so a function that built a new font on each call would fail even if the
    // fonts were equal.
    EXPECT_EQ (&font, &TolvaLookAndFeel::getRaisonneDemibold()) << "built once, shared";
    EXPECT_NE (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << "not the fallback";
    EXPECT_NE (font.getTypefaceName(), "");
    EXPECT_EQ (font.getHeight(), juce::Font().getHeight());

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withPointHeight (14.0f), "Export", 0.0f, 0.0f);
    // One glyph for each of the six letters of Export.
    EXPECT_EQ (glyphs.getNumGlyphs(), 6);
    // The -1 takes in the glyphs up to the end. The width shows that they have real extent and are
    // not just empty placeholders.
    EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 20.0f);
}

TEST (EmbeddedTypeface, DataThatIsNoFontGivesJucesDefaultSansSerif)
{
    const char notAFont[] = "This is a text file, not a font file.";
    // Covers no data, a valid pointer with size 0, text that is long enough but no font, and a
    // real font cut off after 4 bytes, which begins correctly but has no tables.
    const std::pair<const void*, size_t> cases[] = {
        { nullptr, 0 },
        { notAFont, 0 },
        { notAFont, sizeof (notAFont) },
        { BinaryData::RaisonneProZero_ttf, 4 },
    };

    for (auto [data, size] : cases)
    {
        // The first two cases both trace as size 0; the text traces as 38, its terminating zero
        // included.
        SCOPED_TRACE (size);
        const auto font = makeFontFromTrueTypeData (data, size);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (font.getHeight(), juce::Font().getHeight());
    }
}
