/*
 * Draws a card's banks as a grid with the selected bank's samples below, and turns keys, mouse and
 * buttons into calls on a CardViewModel. The model gives its slow work to run(), which does it on
 * a thread pool and then continues on the message thread. When the model changes it calls
 * onChange, and modelChanged() updates the buttons and repaints from the model's state.
 * cellBounds() is the one source of the grid's geometry, for painting as well as for finding the
 * cell under the mouse. CardWindow puts the view in a window and shrinks it to fit a given area.
 */
#include "gui/card/CardView.h"

#include "bank/card/BankNumber.h"
#include "bank/format/ModuleFormat.h"
#include "gui/look/TolvaColours.h"
#include "gui/widgets/KeyboardFocus.h"

#include <algorithm>

namespace Vesk
{

namespace
{
    juce::Font fontOf (float pointHeight)
    {
        return TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (pointHeight);
    }

    /** The longest sample on the card: the bars are drawn to its scale. */
    double longestSeconds (const CardListing& listing)
    {
        // Stays 0 when the card has no samples, so a caller must check before dividing by it.
        double longest = 0.0;

        for (const auto& bank : listing.banks)
            for (const auto& sample : bank.samples)
                longest = std::max (longest, sample.seconds);

        return longest;
    }

    /** How often the view looks whether the card is still there. */
    constexpr int cardCheckMs = 1000;
}

CardView::CardView (const juce::File& card)
    : model (card, [this] (std::function<void()> work, std::function<void()> whenDone) { run (std::move (work), std::move (whenDone)); })
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    // The size follows from the grid and the details area. Setting it calls resized(), which
    // places the buttons before they are added below.
    setSize (2 * margin + CardViewModel::numColumns * cellWidth,
             topHeight + numRows * cellHeight + margin + detailsHeight + margin);

    // Added without being shown: modelChanged() decides which of them are visible.
    for (auto* button : { &fixButton, &yesButton, &noButton })
        addChildComponent (button);

    fixButton.onClick = [this] { model.fixProblems(); };
    yesButton.onClick = [this] { model.confirm(); };
    noButton.onClick = [this] { model.cancel(); };

    // Called once by hand as well, so that the buttons match the model's state from the start.
    model.onChange = [this] { modelChanged(); };
    modelChanged();
    startTimer (cardCheckMs);
}

// The wait has to come first, while the members that a job may use still exist. Jobs not yet
// started are removed; a running one is not interrupted and is waited for without a time limit.
CardView::~CardView()
{
    // The jobs still running finish here; what would follow them on the message thread is dropped.
    threads.removeAllJobs (false, -1);
    // JUCE requires that no component still uses a look-and-feel when it is destroyed.
    setLookAndFeel (nullptr);
}

void CardView::run (std::function<void()> work, std::function<void()> whenDone)
{
    // The work runs on a pool thread, so it must not touch components. The SafePointer is made
    // here on the message thread and only tested there again.
    threads.addJob ([work = std::move (work), whenDone = std::move (whenDone), safeThis = juce::Component::SafePointer<CardView> (this)]
    {
        work();
        // Posted after work() has returned, so whenDone can rely on its results. The view is
        // destroyed on the message thread too, so it cannot vanish between the test and the call.
        juce::MessageManager::callAsync ([safeThis, whenDone]
        {
            if (safeThis != nullptr)
                whenDone();
        });
    });
}

void CardView::modelChanged()
{
    const auto asking = model.getQuestion().has_value();
    // The fix button needs problems to fix and a card that is there; when the model cannot write,
    // it stays visible but greyed.
    fixButton.setVisible (! model.getListing().problems.empty() && ! model.isGone());
    fixButton.setEnabled (model.canWrite());
    yesButton.setVisible (asking);
    noButton.setVisible (asking);
    repaint();
}

void CardView::timerCallback()
{
    // Once the model counts the card as gone, the folder is not looked at again, so this timer
    // does not notice a card that is put back.
    if (! model.isGone() && ! model.getCard().isDirectory())
        model.cardWentAway();
}

void CardView::openSelectedInEditor()
{
    // Does nothing for an empty number, or when no one has set the openInEditor callback.
    if (const auto* bank = model.bankAt (model.getSelected()); bank != nullptr && openInEditor != nullptr)
        openInEditor (model.getCard().getChildFile (bank->folderName));
}

void CardView::askForName()
{
    const auto* bank = model.bankAt (model.getSelected());

    if (bank == nullptr)
        return;

    // Held in a member because enterModalState() returns at once and, as called here, does not
    // delete the dialog when it closes. The callback below destroys it.
    nameDialog = std::make_unique<juce::AlertWindow> ("Rename " + bankFolderName (bank->number), "The bank's new name:",
                                                      juce::MessageBoxIconType::NoIcon, this);
    nameDialog->addTextEditor ("name", bank->name);
    auto* nameField = nameDialog->getTextEditor ("name");
    nameField->setInputRestrictions (ModuleFormat::maxNameLength);
    nameDialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    nameDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<CardView> (this)] (int chosen)
    {
        // The view may have been closed while the dialog was open, and nameDialog with it.
        if (safeThis == nullptr)
            return;

        // The text has to be read before reset() destroys its field.
        const auto name = safeThis->nameDialog->getTextEditorContents ("name");
        safeThis->nameDialog.reset();

        // The number is the one given to addButton(): 1 for Rename, 0 for Cancel.
        if (chosen == 1)
            safeThis->model.renameSelected (name);

        // The dialog had the focus; without this the view's keys would not work until it is
        // clicked.
        giveKeyboardFocus (*safeThis);
    }));
    giveKeyboardFocus (*nameField);
}

//==============================================================================
juce::Rectangle<int> CardView::cellBounds (int number) const
{
    // Numbers count from 1, left to right and then down. Number 1 has index 0, the top left cell;
    // number numColumns + 1 has index numColumns, which gives column 0 of the second row.
    const auto index = number - 1;
    return { margin + (index % CardViewModel::numColumns) * cellWidth, topHeight + (index / CardViewModel::numColumns) * cellHeight,
             cellWidth, cellHeight };
}

int CardView::numberAt (juce::Point<int> position) const
{
    // A rectangle does not contain its right and bottom edges, so a point on a shared border
    // belongs to one cell only. A point outside the grid gives 0, which is no bank number.
    for (int number = 1; number <= ModuleFormat::maxBankNumber; ++number)
        if (cellBounds (number).contains (position))
            return number;

    return 0;
}

// Centred across the view, but its top is then moved to where the fifth row of cells begins.
juce::Rectangle<int> CardView::questionBounds() const
{
    // Large enough for the whole question and its help: nothing is cut short.
    return getLocalBounds().withSizeKeepingCentre (440, 150).withY (topHeight + 4 * cellHeight);
}

void CardView::resized()
{
    auto top = getLocalBounds().removeFromTop (topHeight).reduced (margin, 6);
    fixButton.setBounds (top.removeFromRight (110));

    // The same box and inset as in paintQuestion(), so the buttons land in the strip its text
    // leaves free. Of the 408 pixels inside, No takes 328 to 408 and Yes 240 to 320.
    auto buttons = questionBounds().reduced (16).removeFromBottom (28);
    noButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (8);
    yesButton.setBounds (buttons.removeFromRight (80));
}

void CardView::paint (juce::Graphics& g)
{
    g.fillAll (TolvaColours::background);
    paintTop (g, getLocalBounds().removeFromTop (topHeight).reduced (margin, 0));

    for (int number = 1; number <= ModuleFormat::maxBankNumber; ++number)
        paintCell (g, number);

    // The strip is cut with the bottom margin and then trimmed by it, which leaves detailsHeight
    // above the margin.
    paintDetails (g, getLocalBounds().removeFromBottom (detailsHeight + margin).reduced (margin, 0).withTrimmedBottom (margin));

    // Painted last so that it covers the cells. The Yes and No buttons are child components, which
    // JUCE draws after this method.
    if (model.getQuestion())
        paintQuestion (g);
}

void CardView::paintTop (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setFont (fontOf (13.0f));

    // With the card gone, its space and any message are left out.
    if (model.isGone())
    {
        g.setColour (TolvaColours::warning);
        g.drawText ("Card gone", area, juce::Justification::centredLeft);
        return;
    }

    const auto& listing = model.getListing();
    juce::String text = listing.readable ? model.spaceText() : juce::String ("Reading the card...");

    if (listing.readOnly)
        text << "  (read-only)";

    g.setColour (TolvaColours::dark_text);
    // Cutting off the left half leaves the right half in area for the message.
    g.drawText (text, area.removeFromLeft (area.getWidth() / 2), juce::Justification::centredLeft);

    if (model.getMessage().isNotEmpty())
    {
        g.setColour (TolvaColours::warning);
        // The 120 pixels at the right keep the message clear of the fix button, which is 110 wide.
        g.drawText (model.getMessage(), area.withTrimmedRight (120), juce::Justification::centredRight);
    }
}

void CardView::paintCell (juce::Graphics& g, int number) const
{
    // Two pixels off each side leave a gap of four between neighbouring cells.
    const auto cell = cellBounds (number).reduced (2);
    const auto* bank = model.bankAt (number);
    const auto isSelected = number == model.getSelected();
    // A bank that was cut is drawn paler while it is on the clipboard; one that was copied looks
    // as usual.
    const auto isCut = model.isCut() && model.getClipboard() == number;

    g.setColour (bank != nullptr ? juce::Colours::white : TolvaColours::background);
    g.fillRoundedRectangle (cell.toFloat(), 4.0f);
    // A drop target gets the blue of the selection but keeps the thin line, so the two can be told
    // apart during a drag.
    g.setColour (isSelected || number == dropTarget ? TolvaColours::blue : TolvaColours::border);
    g.drawRoundedRectangle (cell.toFloat().reduced (0.5f), 4.0f, isSelected ? 2.0f : 1.0f);

    auto inside = cell.reduced (5, 3);
    auto line = inside.removeFromTop (16);
    g.setFont (fontOf (11.0f));
    g.setColour (bank != nullptr ? TolvaColours::dark_text : TolvaColours::light_text);
    g.drawText (juce::String (number), line.removeFromLeft (20), juce::Justification::centredLeft);

    if (bank == nullptr)
        return;

    // The mark is cut from the line before the name is drawn, so a long name is shortened and does
    // not run under it.
    if (model.hasProblem (number))
    {
        g.setColour (TolvaColours::warning);
        g.drawText ("!", line.removeFromRight (8), juce::Justification::centredRight);
    }

    g.setColour (isCut ? TolvaColours::light_text : TolvaColours::dark_text);
    g.drawText (bank->name, line, juce::Justification::centredLeft, true);

    // One bar a channel, as long as its sample, on the scale of the card's longest.
    const auto longest = longestSeconds (model.getListing());
    const auto barHeight = 3.0f, barStep = (float) inside.getHeight() / (float) ModuleFormat::numChannels;
    g.setColour (isCut ? TolvaColours::border : TolvaColours::blue);

    for (const auto& sample : bank->samples)
    {
        // With a longest sample of 8 s, one of 2 s fills a quarter of the width. The test avoids
        // dividing by zero when all lengths are 0.
        const auto length = longest > 0.0 ? (float) (sample.seconds / longest) * (float) inside.getWidth() : 0.0f;
        // Channels count from 1, so channel 1 is at the top. A bar is at least one pixel wide, so
        // a very short sample still shows.
        g.fillRect ((float) inside.getX(), (float) inside.getY() + barStep * (float) (sample.channel - 1),
                    std::max (1.0f, length), barHeight);
    }
}

void CardView::paintDetails (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto* bank = model.bankAt (model.getSelected());
    // Two rows more than there are channels: the title and the column headings.
    const auto rowHeight = area.getHeight() / (ModuleFormat::numChannels + 2);

    g.setFont (fontOf (12.0f));
    g.setColour (TolvaColours::dark_text);
    auto header = area.removeFromTop (rowHeight);
    const auto title = model.bankText (model.getSelected()) + (bank != nullptr ? "  " + shownBytes (bank->bytes) : juce::String ("  (empty)"));
    // The title takes its own width and a gap of 16 pixels; what remains of the header is for the
    // problem text.
    g.drawText (title, header.removeFromLeft (g.getCurrentFont().getStringWidth (title) + 16), juce::Justification::centredLeft);

    if (bank == nullptr)
        return;

    // What the bank's "!" stands for, as tolva check says it.
    if (const auto problems = model.problemsOf (model.getSelected()); ! problems.empty())
    {
        const auto& first = problems.front();
        g.setColour (TolvaColours::warning);
        // Only the first problem is written out: three problems end in "(and 2 more)".
        g.drawText ("! " + first.path + ": " + first.text + (problems.size() > 1 ? " (and " + juce::String (problems.size() - 1) + " more)" : juce::String()),
                    header, juce::Justification::centredLeft, true);
    }

    auto headings = area.removeFromTop (rowHeight);
    g.setColour (TolvaColours::light_text);
    g.drawText ("Channel", headings.removeFromLeft (60), juce::Justification::centredLeft);
    g.drawText ("File", headings.removeFromLeft (390), juce::Justification::centredLeft);
    g.drawText ("Length", headings.removeFromLeft (120), juce::Justification::centredRight);
    g.drawText ("Size", headings.removeFromLeft (120), juce::Justification::centredRight);

    for (int channel = 1; channel <= ModuleFormat::numChannels; ++channel)
    {
        // Taken before the sample is looked up, so a channel without one still fills its row and
        // the later channels stay in place.
        auto row = area.removeFromTop (rowHeight);
        // Found by channel number, since a bank may have no sample for a channel and the list's
        // order is not relied on.
        const auto sample = std::find_if (bank->samples.begin(), bank->samples.end(),
                                          [channel] (const ListedSample& s) { return s.channel == channel; });

        g.setColour (TolvaColours::light_text);
        g.drawText (juce::String (channel), row.removeFromLeft (60), juce::Justification::centredLeft);
        g.setColour (TolvaColours::dark_text);

        if (sample == bank->samples.end())
        {
            g.drawText ("-", row, juce::Justification::centredLeft);
            continue;
        }

        g.drawText (sample->file, row.removeFromLeft (390), juce::Justification::centredLeft, true);
        g.drawText (juce::String (sample->seconds, 2) + " s", row.removeFromLeft (120), juce::Justification::centredRight);
        g.drawText (shownBytes (sample->bytes), row.removeFromLeft (120), juce::Justification::centredRight);
    }
}

void CardView::paintQuestion (juce::Graphics& g) const
{
    const auto box = questionBounds();
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (TolvaColours::blue);
    g.drawRoundedRectangle (box.toFloat().reduced (1.0f), 6.0f, 2.0f);

    // The 36 pixels at the bottom hold the 28 pixel buttons and a gap of 8. Of the 82 left, the
    // question gets 40 and the help text the rest.
    auto text = box.reduced (16).withTrimmedBottom (36);
    g.setColour (TolvaColours::dark_text);
    g.setFont (fontOf (14.0f));
    // Needs an open question, which paint() checks before calling. The scale of 1 lets the text
    // wrap to two lines but not be squeezed.
    g.drawFittedText (*model.getQuestion(), text.removeFromTop (40), juce::Justification::centredLeft, 2, 1.0f);
    g.setColour (TolvaColours::light_text);
    g.setFont (fontOf (11.0f));
    g.drawFittedText ("Enter: yes, Escape: no. The bank is kept as a backup; Ctrl+Z brings it back.", text,
                      juce::Justification::centredLeft, 2, 1.0f);
}

//==============================================================================
bool CardView::keyPressed (const juce::KeyPress& key)
{
    // A false result lets JUCE offer the key to the parent component.
    return commands.keyPressed (key);
}

void CardView::mouseDown (const juce::MouseEvent& event)
{
    // While a question is open, a press on the view neither moves the selection nor opens the
    // menu.
    if (model.getQuestion())
        return;

    // Selected before the menu is built, so that a right-click acts on the bank under the mouse. A
    // press beside the grid keeps the selection.
    if (const auto number = numberAt (event.getPosition()); number != 0)
        model.select (number);

    if (event.mods.isPopupMenu())
        showMenu();
}

void CardView::mouseDrag (const juce::MouseEvent& event)
{
    // Less than 5 pixels of movement still counts as a click, so an unsteady hand does not start a
    // drag.
    if (model.getQuestion() || event.mods.isPopupMenu() || event.getDistanceFromDragStart() < 5)
        return;

    // The source is the cell where the button went down, not the one under the mouse now. An empty
    // cell gives 0, which means that nothing is dragged.
    dragFrom = model.bankAt (numberAt (event.getMouseDownPosition())) != nullptr ? numberAt (event.getMouseDownPosition()) : 0;
    // Also 0 while the mouse is outside the grid; paintCell() outlines the target.
    dropTarget = dragFrom != 0 ? numberAt (event.getPosition()) : 0;
    repaint();
}

void CardView::mouseUp (const juce::MouseEvent& event)
{
    // Both are cleared whatever happens next, so a later plain click cannot repeat the drop.
    const auto from = std::exchange (dragFrom, 0), to = std::exchange (dropTarget, 0);

    if (from != 0 && to != 0 && to != from)
    {
        model.select (to);
        // Ctrl counts as it is at the moment of release, so it can be pressed or let go during the
        // drag.
        model.drop (from, to, event.mods.isCtrlDown());
    }

    repaint();
}

void CardView::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The press has already selected the cell under the mouse, so the two agree on a cell; beside
    // the grid numberAt() gives 0.
    if (numberAt (event.getPosition()) == model.getSelected())
        openSelectedInEditor();
}

void CardView::showMenu()
{
    using namespace CardCommandIDs;
    juce::PopupMenu menu;

    // openInEditor is written with its namespace because the view's own callback of that name
    // would be found first.
    for (const auto id : { CardCommandIDs::openInEditor, cut, copy, paste, deleteBank, rename })
        menu.addItem (commands.menuItem (id));

    menu.addSeparator();

    for (const auto id : { undo, redo, fixProblems })
        menu.addItem (commands.menuItem (id));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

//==============================================================================
CardWindow::CardWindow (const juce::File& card)
    : juce::DocumentWindow (titleFor (card), TolvaColours::background, juce::DocumentWindow::closeButton, false),
      view (card)
{
    setComponentID ("cardWindow");
    setUsingNativeTitleBar (true);
    holder.addAndMakeVisible (view);
    holder.setSize (view.getWidth(), view.getHeight());
    // The window does not own the holder, a member like the view inside it, and takes its size
    // from it.
    setContentNonOwned (&holder, true);
}

void CardWindow::fitWithin (juce::Rectangle<int> area)
{
    // Never above 1, so the view is only made smaller. A view 1000 wide in an area 800 wide gets
    // 0.8, unless the height asks for less.
    const auto scale = juce::jmin (1.0f, (float) area.getWidth() / (float) view.getWidth(), (float) area.getHeight() / (float) view.getHeight());
    // The view keeps its full size and layout; JUCE scales the drawing and converts mouse
    // positions back. The window therefore needs the scaled size, set separately below.
    view.setTransform (juce::AffineTransform::scale (scale));
    setContentComponentSize (juce::roundToInt ((float) view.getWidth() * scale), juce::roundToInt ((float) view.getHeight() * scale));
    setCentrePosition (area.getCentre());
}

juce::String CardWindow::titleFor (const juce::File& card)
{
    // Given by its code point, so the title does not depend on the encoding of the source file.
    const auto enDash = juce::String::charToString ((juce::juce_wchar) 0x2013);
    return "Card " + card.getFileName() + " " + enDash + " " + JUCE_APPLICATION_NAME_STRING;
}

void CardWindow::closeButtonPressed()
{
    // The window does not close or delete itself; that is left to whoever set onClose.
    if (onClose != nullptr)
        onClose();
}

} // namespace Vesk
