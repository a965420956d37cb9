#include "gui/app/EditorWithBrowser.h"

namespace Vesk
{

namespace
{
    constexpr int dividerWidth = 5;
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

    void mouseDown (const juce::MouseEvent&) override      { widthAtStart = owner.browserWidth(); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        owner.setBrowserWidth (widthAtStart + e.getDistanceFromDragStartX());
    }

private:
    EditorWithBrowser& owner;
    int widthAtStart = 0;
};

EditorWithBrowser::EditorWithBrowser (std::unique_ptr<TolvaAppWindow> editorToShow)
    : editor (std::move (editorToShow)),
      places (editor->getSettingsFile()),
      browser (editor->getPreview().browser(), places),
      divider (std::make_unique<Divider> (*this))
{
    browser.getConversion = [this] { return editor->getModel().conversion(); };
    browser.onPlace = [this] (int slotIndex, const juce::Array<juce::File>& files)
    {
        if (slotIndex < 0)
            editor->getLoads().placeInEmptySlots (files);
        else
            editor->placeFiles (slotIndex, files);
    };

    addAndMakeVisible (*editor);
    addChildComponent (browser);
    addChildComponent (*divider);
    setSize (editor->getWidth(), editor->getHeight());

    if (places.isPanelShown())
        setBrowserShown (true);
}

EditorWithBrowser::~EditorWithBrowser() = default;

void EditorWithBrowser::setBrowserShown (bool shouldShow)
{
    if (shouldShow == isBrowserShown())
        return;

    places.setPanelShown (shouldShow);
    browser.setVisible (shouldShow);
    divider->setVisible (shouldShow);

    if (shouldShow && browser.getFolder() == juce::File())
        browser.showFolder (places.getCurrentFolder());

    if (! shouldShow)
        editor->getPreview().browser().stop();

    fitWidth (editor->getWidth() + (shouldShow ? browserWidth() + dividerWidth : 0));
}

void EditorWithBrowser::browse (const juce::File& folder)
{
    setBrowserShown (true);
    browser.showFolder (folder);
    browser.focusList();
}

int EditorWithBrowser::browserWidth() const
{
    return places.getPanelWidth();
}

void EditorWithBrowser::setBrowserWidth (int width)
{
    places.setPanelWidth (width);
    fitWidth (editor->getWidth() + browserWidth() + dividerWidth);
}

void EditorWithBrowser::fitWidth (int newWidth)
{
    const auto change = newWidth - getWidth();

    if (change == 0)
    {
        resized();
        return;
    }

    auto* window = getTopLevelComponent();

    if (window != this && window->isOnDesktop())
        window->setTopLeftPosition (window->getX() - change, window->getY());

    setSize (newWidth, getHeight());
}

void EditorWithBrowser::resized()
{
    auto area = getLocalBounds();
    editor->setBounds (area.removeFromRight (editor->getWidth()));

    if (isBrowserShown())
    {
        divider->setBounds (area.removeFromRight (dividerWidth));
        browser.setBounds (area);
    }
}

} // namespace Vesk
