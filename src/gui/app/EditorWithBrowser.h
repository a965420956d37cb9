#pragma once

#include "gui/app/TolvaAppWindow.h"
#include "gui/browse/BrowserPanel.h"

namespace Vesk
{

/** The window's content: the bank editor, drawn as ever at its own size,
    and while it is shown the sample browser at its left, with a divider
    between that changes the browser's width. Showing the browser grows the
    content by the browser's width, and the window with it, to the left, so
    that the editor stays where it was on the screen; where the wider window
    would not fit the screen's work area, every window is drawn smaller
    until it does, and hiding the browser gives the scale back. Whether it is shown, its
    width and its folders are kept in the program's settings.

    The browser plays through the editor's preview engine, with the editor's
    conversion, and places files as a drop onto the slots does: Enter into
    the empty slots, Shift+N from slot N, a drag onto a slot.

    Message thread.
*/
class EditorWithBrowser : public juce::Component,
                          public juce::DragAndDropContainer
{
public:
    explicit EditorWithBrowser (std::unique_ptr<TolvaAppWindow> editorToShow);
    ~EditorWithBrowser() override;

    TolvaAppWindow& getEditor() noexcept        { return *editor; }
    BrowserPanel& getBrowser() noexcept         { return browser; }

    bool isBrowserShown() const                 { return browser.isVisible(); }

    /** Shows or hides the browser, growing or shrinking the window to the left. */
    void setBrowserShown (bool shouldShow);

    /** Shows the browser at a folder, its list holding the keyboard focus and nothing selected. */
    void browse (const juce::File& folder);

    /** True once the window manager has said what frame it draws around the
        window, which it does only once the window is on the screen. */
    bool isFrameKnown() const;

    /** Fits the window to the work area again, at the largest scale up to the
        desktop's, its frame counted. */
    void fitToWorkArea();

    void resized() override;

private:
    class Divider;

    std::unique_ptr<TolvaAppWindow> editor;
    BrowserPlaces places;
    BrowserPanel browser;
    std::unique_ptr<Divider> divider;

    int browserWidth() const;
    void setBrowserWidth (int width);

    /** The window's peer, once the content is in a window on the screen. */
    juce::ComponentPeer* windowPeer() const;

    /** The widest the browser may be for the window to fit the work area at its scale now. */
    int widestBrowser() const;

    /** A divider dragged keeps the scale: rescaling under the pointer would
        change the width the drag asks for. */
    enum class Scale { fitted, kept };

    /** Sizes the content and the window with it, the window's right edge kept
        on the screen; fitted, at the largest scale up to the desktop's at
        which the window fits the work area. */
    void fitWidth (int newWidth, Scale scale);
    void placeWindow (juce::ComponentPeer& peer, int newWidth, Scale scale);

    JUCE_DECLARE_NON_COPYABLE (EditorWithBrowser)
};

} // namespace Vesk
