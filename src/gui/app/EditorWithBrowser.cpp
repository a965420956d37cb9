/*
 * Lays out the bank editor with the sample browser at its left and resizes the window around them.
 * Showing, hiding and dragging the divider all lead to fitWidth(), which sets the content's size
 * directly while there is no window, and otherwise goes through placeWindow() to hold the window's
 * right edge. The browser's width and visibility are stored in places, which the layout and the
 * next start read back. Positions that must survive a change of scale are handled in screen
 * pixels, as component units change with it.
 */
#include "gui/app/EditorWithBrowser.h"

#include "gui/app/DesktopScale.h"
#include "gui/widgets/KeyboardFocus.h"

#include <limits>

namespace Vesk
{

namespace
{
    constexpr int dividerWidth = 5;

    /** A window's bounds in the screen's pixels. Components measure in units
        that the desktop's scale (the program's own, with which the window
        fits the screen) multiplies before JUCE's displays take over. */
    juce::Rectangle<int> inScreenPixels (juce::Rectangle<int> bounds)
    {
        // At a global scale of 1.25, a width of 800 units becomes 1000 before the display's own
        // conversion.
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        return juce::Desktop::getInstance().getDisplays().logicalToPhysical (bounds.toFloat() * scale).toNearestInt();
    }

    juce::Point<int> fromScreenPixels (juce::Point<int> position)
    {
        // The inverse of inScreenPixels(), so its steps run in reverse: first the display's
        // conversion, then the division by the global scale.
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        return (juce::Desktop::getInstance().getDisplays().physicalToLogical (position.toFloat()) / scale).roundToInt();
    }
}

/** The line between browser and editor: dragging it widens or narrows the browser. */
class EditorWithBrowser::Divider : public juce::Component
{
public:
    explicit Divider (EditorWithBrowser& ownerToUse) : owner (ownerToUse)
    {
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha (0.4f));
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        // Both are taken once at the press, because the drag distance is measured from there;
        // adding it to the current width would count earlier movement again.
        widthAtStart = owner.browserWidth();
        widest = owner.widestBrowser();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // With 300 at the start and 565 as the widest, a drag of 400 to the right stops at 565,
        // not 700.
        owner.setBrowserWidth (juce::jmin (widest, widthAtStart + e.getDistanceFromDragStartX()));
    }

private:
    EditorWithBrowser& owner;
    int widthAtStart = 0, widest = 0;
};

EditorWithBrowser::EditorWithBrowser (std::unique_ptr<TolvaAppWindow> editorToShow)
    : editor (std::move (editorToShow)),
      places (editor->getSettingsFile()),
      browser (editor->getPreview().browser(), places),
      divider (std::make_unique<Divider> (*this))
{
    // Asked of the model at each call, so the browser follows later changes to the conversion.
    browser.getConversion = [this] { return editor->getModel().conversion(); };
    browser.onPlace = [this] (int slotIndex, const juce::Array<juce::File>& files)
    {
        // A negative index means that no particular slot was chosen.
        if (slotIndex < 0)
            editor->getLoads().placeInEmptySlots (files);
        else
            editor->placeFiles (slotIndex, files);
    };

    // The browser and divider start hidden, so setBrowserShown (true) below sees a change and does
    // its work.
    addAndMakeVisible (*editor);
    addChildComponent (browser);
    addChildComponent (*divider);

    // Tab goes round the browser and the editor, and never to the menu bar.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setSize (editor->getWidth(), editor->getHeight());

    if (places.isPanelShown())
        setBrowserShown (true);
}

EditorWithBrowser::~EditorWithBrowser() = default;

void EditorWithBrowser::setBrowserShown (bool shouldShow)
{
    // Leaves the settings, the focus and the window's size alone when nothing changes.
    if (shouldShow == isBrowserShown())
        return;

    places.setPanelShown (shouldShow);
    browser.setVisible (shouldShow);
    divider->setVisible (shouldShow);

    // The stored folder is opened only while the browser has none; shown again later, it keeps the
    // folder it was at.
    if (shouldShow && browser.getFolder() == juce::File())
        browser.showFolder (places.getCurrentFolder());

    if (! shouldShow)
        editor->getPreview().browser().stop();

    // Visibility is set before this because resized() lays out by it. With an editor of 700 and a
    // browser of 300, the content becomes 1005 wide, and 700 again when hidden.
    fitWidth (editor->getWidth() + (shouldShow ? browserWidth() + dividerWidth : 0), Scale::fitted);

    // What was just shown is what the keys are for; the keys of a hidden
    // browser go back to the editor.
    if (shouldShow)
        browser.focusList();
    else if (editor->isShowing())
        giveKeyboardFocus (*editor);
}

void EditorWithBrowser::browse (const juce::File& folder)
{
    setBrowserShown (true);
    browser.showFolder (folder);
    // Needed when the browser was already shown, as setBrowserShown() then returns before it moves
    // the focus.
    browser.focusList();
}

int EditorWithBrowser::browserWidth() const
{
    return places.getPanelWidth();
}

void EditorWithBrowser::setBrowserWidth (int width)
{
    places.setPanelWidth (width);
    // The width is read back from places, so what it reports counts, not the argument.
    fitWidth (editor->getWidth() + browserWidth() + dividerWidth, Scale::kept);
}

juce::ComponentPeer* EditorWithBrowser::windowPeer() const
{
    auto* window = getTopLevelComponent();
    // Content that is its own top-level component is in no window yet, as during construction.
    return window != this ? window->getPeer() : nullptr;
}

int EditorWithBrowser::widestBrowser() const
{
    auto* peer = windowPeer();

    if (peer == nullptr)
        return std::numeric_limits<int>::max();

    // Everything in the window but the browser: with a window of 1010, content of 1000 and an
    // editor of 700, that is 10 + 700 + 5 = 715. A limit of 1280 then leaves 565 for the browser.
    const auto besideBrowser = peer->getComponent().getWidth() - getWidth() + editor->getWidth() + dividerWidth;
    const auto widest = widestToFit (currentWindowScale(), screenWorkArea(), readWindowFrame (*peer));
    // The maximum stands for "no limit" and is passed on whole, not reduced to an ordinary number.
    return widest == std::numeric_limits<int>::max() ? widest : widest - besideBrowser;
}

void EditorWithBrowser::fitWidth (int newWidth, Scale scale)
{
    if (newWidth == getWidth())
    {
        // JUCE does not call resized() for an unchanged size, yet the browser or divider may still
        // need placing.
        resized();
        return;
    }

    if (auto* peer = windowPeer())
        placeWindow (*peer, newWidth, scale);
    else
        setSize (newWidth, getHeight());
}

bool EditorWithBrowser::isFrameKnown() const
{
    auto* peer = windowPeer();
    return peer != nullptr && ! readWindowFrame (*peer).isEmpty();
}

void EditorWithBrowser::fitToWorkArea()
{
    // Skips fitWidth(), which would stop at the unchanged width without fitting the scale.
    if (auto* peer = windowPeer())
        placeWindow (*peer, getWidth(), Scale::fitted);
}

void EditorWithBrowser::placeWindow (juce::ComponentPeer& peer, int newWidth, Scale scale)
{
    // The editor keeps its place by the window's right edge on the screen,
    // also when the scale changes, and the window stays within the work area
    // though it grows to the left.
    auto& window = peer.getComponent();
    // Read before the scale or size changes, since both move the edge.
    const auto rightEdge = inScreenPixels (window.getScreenBounds()).getRight();
    const auto frame = readWindowFrame (peer);
    const auto height = getHeight();

    // The scale is chosen for the window as it will be: its present width with the content's old
    // width swapped for the new one.
    if (scale == Scale::fitted)
        scaleDesktopToFit (window.getLocalBounds().withWidth (window.getWidth() - getWidth() + newWidth), frame);

    setSize (newWidth, height);

    // Measured again, as the new size and scale have changed the window's pixels. A right edge at
    // 1500 and a width of 1000 put the left at 500.
    auto placed = inScreenPixels (window.getScreenBounds());
    placed.setX (rightEdge - placed.getWidth());

    // The frame is taken off the work area first, so the borders stay inside it too. An empty
    // area, as with no display known, leaves the position unconstrained.
    if (const auto room = frame.subtractedFrom (screenWorkArea()); ! room.isEmpty())
        placed = placed.constrainedWithin (room);

    window.setTopLeftPosition (fromScreenPixels (placed.getTopLeft()));
}

void EditorWithBrowser::resized()
{
    // Cut from the right, so the editor keeps its width and the browser gets what remains: of
    // 1005, the editor takes 700, the divider 5 and the browser 300.
    auto area = getLocalBounds();
    editor->setBounds (area.removeFromRight (editor->getWidth()));

    if (isBrowserShown())
    {
        divider->setBounds (area.removeFromRight (dividerWidth));
        browser.setBounds (area);
    }
}

} // namespace Vesk
