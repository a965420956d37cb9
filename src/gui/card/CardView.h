#pragma once

#include "gui/card/CardCommands.h"
#include "gui/card/CardViewModel.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "gui/model/OnDemandThreadPool.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The card view: the numbers 1 to 99 ten to a row, each with its bank's
    name and a bar for each channel as long as its sample; the card's space
    along the top; the selected bank's samples below. It shows a
    CardViewModel and hands it the user's keys (see cardCommandTable()) and
    mouse: a click selects, a drag onto another number moves or swaps (with
    Ctrl held, copies), a double-click opens the bank in the editor.

    The model's listings and changes run on a thread of the view's own.
    Message thread.
*/
class CardView : public juce::Component,
                 private juce::Timer
{
public:
    explicit CardView (const juce::File& card);
    ~CardView() override;

    CardViewModel& getModel() noexcept          { return model; }
    CardCommands& getCommands() noexcept        { return commands; }

    /** Told the folder of a bank to open in the editor. */
    std::function<void (const juce::File& bankFolder)> openInEditor;

    void openSelectedInEditor();

    /** Asks for the selected bank's new name; F2 and "Rename..." call it. */
    void askForName();

    static constexpr int cellWidth = 100, cellHeight = 58;
    static constexpr int topHeight = 36, detailsHeight = 200, margin = 8;
    static constexpr int numRows = 10;

    /** The cell of a bank number, in the view's coordinates. */
    juce::Rectangle<int> cellBounds (int number) const;

    /** The number under a point of the view, or 0. */
    int numberAt (juce::Point<int> position) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    TolvaLookAndFeel lookAndFeel;
    OnDemandThreadPool threads { 1 };
    CardViewModel model;
    CardCommands commands { *this };

    juce::TextButton fixButton { "Fix problems" };
    juce::TextButton yesButton { "Yes" }, noButton { "No" };
    std::unique_ptr<juce::AlertWindow> nameDialog;

    int dragFrom = 0, dropTarget = 0;

    /** Runs the model's work on the view's thread, and what follows on the message thread while the view is there. */
    void run (std::function<void()> work, std::function<void()> whenDone);

    void modelChanged();

    /** Whether the card folder is still there: a card pulled out ends every change. */
    void timerCallback() override;

    void paintTop (juce::Graphics&, juce::Rectangle<int> area) const;
    void paintCell (juce::Graphics&, int number) const;
    void paintDetails (juce::Graphics&, juce::Rectangle<int> area) const;
    void paintQuestion (juce::Graphics&) const;
    juce::Rectangle<int> questionBounds() const;
    void showMenu();

    JUCE_DECLARE_NON_COPYABLE (CardView)
};

//==============================================================================
/** The window of the card view: "Card <folder name> – Vesk Tolva Bank Maker". */
class CardWindow : public juce::DocumentWindow
{
public:
    explicit CardWindow (const juce::File& card);

    CardView& getView() noexcept    { return view; }

    /** Called when the user closes the window; its owner deletes it. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    /** Places the window in the middle of the area (in the windows' units,
        the frame that the window manager draws left out of it), the view
        drawn smaller, as a whole, where it would not fit at its own size. */
    void fitWithin (juce::Rectangle<int> area);

    static juce::String titleFor (const juce::File& card);

private:
    juce::Component holder;
    CardView view;

    JUCE_DECLARE_NON_COPYABLE (CardWindow)
};

} // namespace Vesk
