/*
 * Shows a folder's subfolders and audio files, or the files that a name search finds below it,
 * plays the one selected and hands selected files to onPlace. A new listing or search goes through
 * startAnew, which empties the rows and raises the generation number. Jobs on the pool then read
 * the disk and post their results to the message thread, where a result whose number is no longer
 * current is dropped. Rows change on the message thread alone, and appear before the scan fills in
 * their facts. Keys reach the panel through its list, which offers them here first.
 */
#include "gui/browse/BrowserPanel.h"

#include "bank/browse/NameSearch.h"
#include "gui/look/TolvaColours.h"
#include "gui/widgets/KeyboardFocus.h"

namespace Vesk
{

namespace
{
    constexpr int rowHeight = 24;
    constexpr int barHeight = 26;
    constexpr int statusHeight = 22;

    // On the panel's dark background, every text at least 4.5:1 (the refused
    // rows' grey about 6:1) and at least 11 pixels from its capitals' top to
    // its descenders' foot.
    const juce::Colour panelColour { 0xff2d383d }, textColour { 0xffeef1f3 }, dimTextColour { 0xffb4bcc2 };
    constexpr float nameHeight = 15.0f, detailsHeight = 14.0f;

    /** As much of the text as fits, its end kept: a search's rows differ in
        their last folder and file name, not in the start that they share. */
    juce::String endThatFits (const juce::String& whole, const juce::Font& font, float width)
    {
        if (font.getStringWidthFloat (whole) <= width)
            return whole;

        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

        // Drops one more character from the front each time, so the first candidate that fits is
        // also the longest. The whole text has already failed, hence the start at 1.
        for (int start = 1; start < whole.length(); ++start)
            if (const auto shown = ellipsis + whole.substring (start); font.getStringWidthFloat (shown) <= width)
                return shown;

        // Nothing but the ellipsis is left, and it is returned even if it is wider than the space.
        return ellipsis;
    }

    /** Shift and a digit key, 1 to 8, as X gives it on a US layout or any
        layout whose shifted digits are digits: the slot's index, or -1. */
    int slotOfShiftedDigit (const juce::KeyPress& key)
    {
        if (! key.getModifiers().isShiftDown() || key.getModifiers().isCommandDown())
            return -1;

        const juce::String usShifted ("!@#$%^&*");
        const auto code = key.getKeyCode();

        if (code >= '1' && code <= '8')
            return code - '1';

        // The position in the string is the slot: '#' gives 2, the third slot. A character that is
        // not there gives -1, which is also the answer for no slot.
        return usShifted.indexOfChar ((juce::juce_wchar) code);
    }

    juce::String describeFacts (const ScannedFile& facts)
    {
        // A refused file shows the reason in place of its figures.
        if (facts.refusal)
            return LoadFailure { {}, *facts.refusal }.describeReason();

        // With 66150 frames at 44100 Hz in two channels the text reads "1.50s  2ch  44.1k".
        const auto& header = facts.header;
        // Short, so that the columns fit beside the names in a narrow panel.
        auto text = juce::String ((double) header.claimedFrames / header.sampleRate, 2) + "s  "
                    + juce::String (header.numChannels) + "ch  "
                    + juce::String (header.sampleRate / 1000.0, 1) + "k";

        // A peak of 0.5 adds "-6.0dB". Zero has no finite level in decibels, so it is put in
        // words, and a file without a measured peak gets nothing added.
        if (facts.peak)
            text << "  " << (*facts.peak > 0.0f ? juce::String (juce::Decibels::gainToDecibels (*facts.peak), 1) + "dB"
                                                : juce::String ("silent"));

        return text;
    }

    // Runs the function on the message thread if the panel still exists by then. The weak
    // reference is looked up there and not on the worker, so a panel deleted on the message thread
    // cannot vanish between the check and the call.
    template <typename Function>
    void postTo (juce::WeakReference<BrowserPanel> panel, Function&& function)
    {
        juce::MessageManager::callAsync ([panel, function = std::forward<Function> (function)]() mutable
        {
            if (auto* p = panel.get())
                function (*p);
        });
    }
}

//==============================================================================
/** The list, whose keys the panel handles before the list's own. */
class BrowserPanel::List : public juce::ListBox
{
public:
    List (BrowserPanel& ownerToUse) : juce::ListBox ("Files", &ownerToUse), owner (ownerToUse) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        // A key that the panel takes must not go on to the list box, or an arrow key would move
        // the selection twice.
        return owner.keyPressedInList (key) || juce::ListBox::keyPressed (key);
    }

    // JUCE does not say which key changed, so the release of any key counts as the end of a held
    // arrow key.
    bool keyStateChanged (bool isKeyDown) override
    {
        if (! isKeyDown)
            owner.keyReleasedInList();

        return juce::ListBox::keyStateChanged (isKeyDown);
    }

private:
    BrowserPanel& owner;
};

//==============================================================================
BrowserPanel::BrowserPanel (BrowserPreview& previewToUse, BrowserPlaces& placesToUse)
    : preview (previewToUse), places (placesToUse), list (std::make_unique<List> (*this))
{
    // The panel itself stays out of the focus order; the keys arrive through the list, which takes
    // the focus.
    setWantsKeyboardFocus (false);

    pathField.setTitle ("Folder");
    // A relative path is resolved against the working directory, while an absolute one is taken as
    // it is.
    pathField.onReturnKey = [this] { showFolder (juce::File::getCurrentWorkingDirectory().getChildFile (pathField.getText().trim())); focusList(); };
    searchField.setTitle ("Search");
    searchField.setTextToShowWhenEmpty ("Search below this folder", dimTextColour);
    // Each edit starts a new search, and the number taken by startAnew makes the previous one
    // obsolete.
    searchField.onTextChange = [this] { searchInBackground (searchField.getText().trim()); };
    searchField.onReturnKey = [this] { focusList(); };
    upButton.onClick = [this] { goUp(); };
    // The button keeps no state of its own: updateStar sets its text from what places holds.
    starButton.setClickingTogglesState (false);
    starButton.onClick = [this] { places.toggleFavourite (folder); updateStar(); };
    placesButton.onClick = [this] { showPlacesMenu(); };
    autoplay.setToggleState (true, juce::dontSendNotification);
    autoplay.setTitle ("Autoplay");

    list->setRowHeight (rowHeight);
    list->setMultipleSelectionEnabled (true);
    list->setTitle ("Files");
    statusLine.setFont (juce::Font (detailsHeight));
    statusLine.setColour (juce::Label::textColourId, textColour);

    for (auto* child : std::initializer_list<juce::Component*> { &pathField, &searchField, &upButton, &starButton,
                                                                 &placesButton, &autoplay, list.get(), &statusLine })
        addAndMakeVisible (child);

    preview.onProblem = [this] (const juce::File& file, const juce::String& why) { showProblem (file.getFileName() + ": " + why); };
    // A preview that starts clears whatever the status line said before.
    preview.onStarted = [this] (const juce::File&) { showProblem ({}); };
}

BrowserPanel::~BrowserPanel()
{
    // Raised first, so that running jobs see that their number is outdated and give up early,
    // which shortens the wait below.
    ++*generation;
    // Both callbacks capture this panel, so they are taken off before the preview is stopped.
    preview.onProblem = nullptr;
    preview.onStarted = nullptr;
    preview.stop();
    // Interrupts the jobs and waits for them without a time limit.
    pool.removeAllJobs (true, -1);
}

void BrowserPanel::showFolder (const juce::File& folderToShow)
{
    folder = folderToShow;
    places.goTo (folder);
    pathField.setText (folder.getFullPathName(), juce::dontSendNotification);
    // Cleared silently: a change notice would reach searchInBackground, which lists the folder for
    // an empty text, and the listing would run twice.
    searchField.setText ({}, juce::dontSendNotification);
    updateStar();
    // Takes the member, not the parameter: open passes a reference into rows, which startAnew
    // clears before the job copies the folder.
    listInBackground (folder);
}

void BrowserPanel::focusList()
{
    // With nothing selected, the first Up or Down lands on the first row (see moveSelection).
    list->deselectAllRows();

    if (list->isShowing())
        giveKeyboardFocus (*list);
}

juce::File BrowserPanel::getRowFile (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rows.size()) ? rows[(size_t) row].file : juce::File();
}

juce::String BrowserPanel::describeRow (int row) const
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return {};

    const auto& entry = rows[(size_t) row];

    if (entry.isFolder)
        return "folder";

    // Empty until the scan has reported on this file.
    return entry.facts ? describeFacts (*entry.facts) : juce::String();
}

//==============================================================================
void BrowserPanel::resized()
{
    auto area = getLocalBounds().reduced (4);
    auto top = area.removeFromTop (barHeight);
    upButton.setBounds (top.removeFromLeft (36));
    placesButton.setBounds (top.removeFromRight (56));
    starButton.setBounds (top.removeFromRight (44));
    pathField.setBounds (top.reduced (2, 0));
    area.removeFromTop (4);

    auto searchRow = area.removeFromTop (barHeight);
    autoplay.setBounds (searchRow.removeFromRight (90));
    searchField.setBounds (searchRow.reduced (0, 0).withTrimmedRight (4));
    area.removeFromTop (4);

    statusLine.setBounds (area.removeFromBottom (statusHeight));
    list->setBounds (area);
}

void BrowserPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void BrowserPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows past the last one while it fills the visible area.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto& entry = rows[(size_t) row];
    const auto refused = entry.facts && entry.facts->refusal;

    if (selected)
        g.fillAll (juce::Colours::steelblue.withAlpha (0.6f));

    g.setColour (refused ? dimTextColour : textColour);
    g.setFont (nameHeight);

    // A search's files are named from the folder searched, so that two of one name tell apart.
    const auto name = entry.isFolder ? entry.file.getFileName() + "/" : entry.file.getRelativePathFrom (folder);
    const auto details = describeRow (row);
    // The details get half the row, up to 190 pixels: a width of 300 leaves 142 for the name after
    // the 8 pixel gap, a width of 500 leaves 302.
    const auto detailsWidth = entry.isFolder ? 0 : juce::jmin (width / 2, 190);
    const auto nameWidth = width - detailsWidth - 8;

    g.drawText (endThatFits (name, g.getCurrentFont(), (float) nameWidth), 4, 0, nameWidth, height, juce::Justification::centredLeft, false);
    g.setFont (detailsHeight);
    g.drawText (entry.isFolder ? juce::String() : details, width - detailsWidth, 0, detailsWidth - 4, height,
                juce::Justification::centredRight, true);
}

void BrowserPanel::selectedRowsChanged (int)
{
    // A move by key decides itself whether it plays (see moveSelection).
    if (! movingByKey && isAutoplayOn())
        playSelected();
}

void BrowserPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    open (row);
}

juce::var BrowserPanel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    // As a file manager's drop brings them: the paths of the files, folders left out.
    juce::StringArray paths;

    for (int i = 0; i < rowsToDescribe.size(); ++i)
    {
        const auto row = rowsToDescribe[i];

        if (juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFolder)
            paths.add (rows[(size_t) row].file.getFullPathName());
    }

    // A void description tells the list box not to start a drag, as when only folders are
    // selected.
    return paths.isEmpty() ? juce::var() : juce::var (paths);
}

//==============================================================================
bool BrowserPanel::keyPressedInList (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto mods = key.getModifiers();

    // Left to the list box, which has its own use for some of these, such as Ctrl+A to select all.
    if (mods.isCommandDown() || mods.isAltDown())
        return false;

    // Has to come before the return for Shift below, since these keys are pressed with Shift.
    if (const auto slot = slotOfShiftedDigit (key); slot >= 0)
    {
        place (slot);
        return true;
    }

    const auto code = key.getKeyCode();

    if (code == K::upKey || code == K::downKey)
    {
        moveSelection (code == K::upKey ? -1 : 1, mods.isShiftDown(), code);
        return true;
    }

    if (mods.isShiftDown())
        return false;

    if (code == K::spaceKey)                            { togglePlay(); return true; }
    if (code == K::leftKey || code == K::backspaceKey)  { goUp(); return true; }

    // Both keys enter a folder. On a file Return places the selection, while Right does nothing
    // but is still consumed.
    if (code == K::rightKey || code == K::returnKey)
    {
        const auto row = list->getLastRowSelected();

        if (juce::isPositiveAndBelow (row, (int) rows.size()) && rows[(size_t) row].isFolder)
            open (row);
        else if (code == K::returnKey)
            place (-1);

        return true;
    }

    return false;
}

void BrowserPanel::moveSelection (int delta, bool extend, int keyCode)
{
    if (rows.empty())
        return;

    const auto last = list->getLastRowSelected();
    // Held within the list: with five rows, Down on row 4 stays at 4. With nothing selected, both
    // directions go to row 0.
    const auto target = juce::jlimit (0, (int) rows.size() - 1, last < 0 ? 0 : last + delta);

    {
        // Selecting calls selectedRowsChanged before it returns; the flag keeps that call from
        // playing, as the choice is made further down.
        const juce::ScopedValueSetter<bool> byKey (movingByKey, true);

        // Extending adds the target to the rows already selected and makes it the last one
        // selected, from which the next move counts. The final argument leaves the scrolling to
        // the call below.
        if (extend && last >= 0)
            list->selectRangeOfRows (last, target, true);
        else
            list->selectRow (target);
    }

    list->scrollToEnsureRowIsOnscreen (target);

    // JUCE drops the releases of an auto-repeat: a move by the key that made
    // the last one and has not been let go since is a repeat, and the file
    // where it stops plays once it is let go.
    const auto repeating = heldKey == keyCode;
    // Noted before the check for autoplay, so that a repeat is recognised whether or not files are
    // played.
    heldKey = keyCode;

    if (! isAutoplayOn())
        return;

    // With Down held from row 0 to row 10, row 1 plays at once, the next repeat silences it, and
    // row 10 plays on release.
    if (repeating)
    {
        preview.stop();
        playWhenReleased = true;
    }
    else
    {
        playSelected();
    }
}

void BrowserPanel::keyReleasedInList()
{
    if (heldKey == 0)
        return;

    heldKey = 0;

    // The exchange stands first so that the flag is cleared even when autoplay was switched off
    // while the key was held.
    if (std::exchange (playWhenReleased, false) && isAutoplayOn())
        playSelected();
}

//==============================================================================
void BrowserPanel::playSelected()
{
    const auto row = list->getLastRowSelected();

    // Of several selected rows the last one selected counts; a folder or no selection silences the
    // preview.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()) || rows[(size_t) row].isFolder)
    {
        preview.stop();
        return;
    }

    // A folder removed while shown is only noticed here: the panel keeps no watch that would run while idle.
    if (! folder.isDirectory())
        showProblem (listFolder (folder).describeStatus());

    preview.play (rows[(size_t) row].file, getConversion());
}

void BrowserPanel::togglePlay()
{
    if (preview.isPlaying())
        preview.stop();
    else
        playSelected();
}

// For a file, the row only tells that it is not a folder: what gets placed is the whole selection.
void BrowserPanel::open (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    if (rows[(size_t) row].isFolder)
        showFolder (rows[(size_t) row].file);
    else
        place (-1);
}

void BrowserPanel::goUp()
{
    const auto parent = folder.getParentDirectory();

    // The root is its own parent in JUCE, so going up from there leaves the listing alone.
    if (parent != folder)
        showFolder (parent);
}

// An index of -1 means that no slot was named, and is handed on to onPlace as it is. A selection
// of folders alone places nothing.
void BrowserPanel::place (int slotIndex)
{
    const auto files = selectedFiles();

    if (! files.isEmpty() && onPlace != nullptr)
        onPlace (slotIndex, files);
}

juce::Array<juce::File> BrowserPanel::selectedFiles() const
{
    juce::Array<juce::File> files;
    const auto selected = list->getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (const auto row = selected[i]; juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFolder)
            files.add (rows[(size_t) row].file);

    return files;
}

//==============================================================================
int BrowserPanel::startAnew()
{
    // A timeout of 0 does not wait: a job still running finds its number outdated and winds down
    // while the message thread carries on.
    pool.removeAllJobs (true, 0);
    // Emptied before updateContent, which asks for the number of rows.
    rows.clear();
    list->updateContent();
    list->deselectAllRows();
    showProblem ({});
    // Results are delivered on this same thread, so none can slip in between the clearing above
    // and the new number.
    return ++*generation;
}

void BrowserPanel::listInBackground (const juce::File& folderToList)
{
    const auto number = startAnew();

    pool.addJob ([panel = juce::WeakReference<BrowserPanel> (this), latest = generation, number, folderToList]
    {
        const auto contents = listFolder (folderToList);

        // Spares a useless post. The check is repeated on delivery, because the user may move on
        // while the result waits in the message queue.
        if (latest->load() != number)
            return;

        postTo (panel, [number, contents] (BrowserPanel& p) { if (p.isCurrent (number)) p.showContents (contents); });
    });
}

void BrowserPanel::showContents (const FolderContents& contents)
{
    rows.clear();
    rows.reserve ((size_t) (contents.folders.size() + contents.audioFiles.size()));

    // Folders come before files, so the first file's row equals the number of folders; the scan
    // below relies on it.
    for (const auto& sub : contents.folders)
        rows.push_back ({ sub, true, {} });

    for (const auto& file : contents.audioFiles)
        rows.push_back ({ file, false, {} });

    list->updateContent();
    list->repaint();
    showProblem (contents.describeStatus());
    scanInBackground (generation->load(), contents.audioFiles, contents.folders.size());
}

// Keeps the number of the listing or search it belongs to instead of calling startAnew, which
// would empty the rows being scanned.
void BrowserPanel::scanInBackground (int number, const juce::Array<juce::File>& files, int firstRow)
{
    if (files.isEmpty())
        return;

    pool.addJob ([panel = juce::WeakReference<BrowserPanel> (this), latest = generation, number, files, firstRow]
    {
        scanFiles (files,
                   [&] (std::vector<ScannedFile> report)
                   {
                       postTo (panel, [number, firstRow, report = std::move (report)] (BrowserPanel& p)
                       {
                           if (p.isCurrent (number))
                               p.takeFacts (report, firstRow);
                       });
                   },
                   [&] { return latest->load() == number; });
    });
}

void BrowserPanel::takeFacts (const std::vector<ScannedFile>& facts, int firstRow)
{
    // The index counts within the scanned files: with three folders above them, file 2 is row 5.
    // The unsigned row lets one comparison reject both a negative and a too large value.
    for (const auto& scanned : facts)
        if (const auto row = (size_t) (firstRow + scanned.index); row < rows.size())
            rows[row].facts = scanned;

    // The number of rows is unchanged, so a repaint is enough.
    list->repaint();
}

void BrowserPanel::searchInBackground (const juce::String& text)
{
    // Clearing the field brings back the plain listing of the folder.
    if (text.isEmpty())
    {
        listInBackground (folder);
        return;
    }

    const auto number = startAnew();

    // The job gets its own copy of the folder, as the member may change on the message thread
    // during the search.
    pool.addJob ([panel = juce::WeakReference<BrowserPanel> (this), latest = generation, number, text, from = folder]
    {
        // One list gathers all matches for the count and the scan, the other just those not posted
        // yet.
        juce::Array<juce::File> found, batch;
        auto lastPostMs = juce::Time::getMillisecondCounter();

        const auto post = [&]
        {
            // The batch is captured by copy, so it can be cleared below before the post is
            // delivered.
            postTo (panel, [number, batch] (BrowserPanel& p)
            {
                if (! p.isCurrent (number))
                    return;

                for (const auto& file : batch)
                    p.rows.push_back ({ file, false, {} });

                p.list->updateContent();
                p.list->repaint();
            });

            batch.clearQuick();
            lastPostMs = juce::Time::getMillisecondCounter();
        };

        findFilesByName (from, text,
                         [&] (const juce::File& file)
                         {
                             found.add (file);
                             batch.add (file);

                             // Posts at most about ten times a second, so that a flood of matches
                             // does not swamp the message thread. The clock is read when a match
                             // arrives; later leftovers wait for the final post.
                             if (juce::Time::getMillisecondCounter() - lastPostMs > 100)
                                 post();

                             // Ends the search once the limit is reached.
                             return found.size() < maxSearchResults;
                         },
                         [&] { return latest->load() == number; });

        if (latest->load() != number)
            return;

        // Sends the matches gathered since the last timed post, ahead of the summary, so that the
        // rows are complete before their scan starts.
        post();

        // The rows hold the files in the order found, from the first row on.
        postTo (panel, [number, found] (BrowserPanel& p)
        {
            if (! p.isCurrent (number))
                return;

            // The plus sign tells that the search stopped at its limit, so there may be more
            // matches.
            p.showProblem (juce::String (found.size()) + (found.size() >= maxSearchResults ? "+" : "") + " found");
            // A search lists no folders, so file 0 is row 0.
            p.scanInBackground (number, found, 0);
        });
    });
}

void BrowserPanel::showProblem (const juce::String& text)
{
    statusLine.setText (text, juce::dontSendNotification);
}

void BrowserPanel::showPlacesMenu()
{
    juce::PopupMenu menu;
    const auto favourites = places.getFavourites();
    const auto recent = places.getRecentFolders();

    menu.addSectionHeader ("Favourites");

    // The place is captured by copy, because the menu is shown asynchronously and its items run
    // after this method has returned.
    for (const auto& place : favourites)
        menu.addItem (place.getFullPathName(), [this, place] { showFolder (place); });

    menu.addSectionHeader ("Recent");

    for (const auto& place : recent)
        menu.addItem (place.getFullPathName(), [this, place] { showFolder (place); });

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (placesButton));
}

// Has to follow each change of the folder or of its favourite mark, as the button does not watch
// either.
void BrowserPanel::updateStar()
{
    starButton.setButtonText (places.isFavourite (folder) ? "Unstar" : "Star");
}

} // namespace Vesk
