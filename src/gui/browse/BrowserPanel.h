#pragma once

#include "bank/browse/FileScan.h"
#include "bank/browse/FolderContents.h"
#include "gui/browse/BrowserPlaces.h"
#include "gui/model/OnDemandThreadPool.h"
#include "gui/preview/BrowserPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Vesk
{

/** The sample browser: a folder's audio files and folders, or what a search
    below it found, each file played as the module will play it
    (BrowserPreview) and placed into the slots through onPlace.

    The names show as soon as the folder is read; the header columns (length,
    channels, rate) and then the peak fill in from a scan on a thread that
    exists only while there is something to read (OnDemandThreadPool), as
    does a search. A file that cannot be loaded stays listed, greyed, with
    the reason.

    Keys, with the list focused: Up and Down move and play (while a key
    auto-repeats, the file where it stops plays); Space plays or stops;
    Right or Enter goes into a folder; Enter places a file into the next
    empty slot and Shift+1 to Shift+8 into that slot; Left or Backspace goes
    up. Files dragged from the list are dropped as from a file manager.

    Message thread.
*/
class BrowserPanel : public juce::Component,
                     private juce::ListBoxModel
{
public:
    BrowserPanel (BrowserPreview& preview, BrowserPlaces& places);
    ~BrowserPanel() override;

    /** The conversion that the files play with: the editor's. */
    std::function<ConversionOptions()> getConversion = [] { return ConversionOptions(); };

    /** Places files into the slots from this one on, or into the next
        empty slot for -1, as one step (as a drop does). */
    std::function<void (int slotIndex, const juce::Array<juce::File>& files)> onPlace;

    /** Shows a folder (and keeps it as the current and newest recent one). */
    void showFolder (const juce::File& folder);

    juce::File getFolder() const noexcept                   { return folder; }

    /** Gives the list the keyboard focus, once it is on the screen, nothing selected. */
    void focusList();

    /** Whether moving the selection plays the file. */
    bool isAutoplayOn() const                               { return autoplay.getToggleState(); }

    /** The rows shown: folders, then files (a search: the files it found). */
    int getNumRows() override                               { return (int) rows.size(); }
    juce::File getRowFile (int row) const;

    /** The text of a row's columns, or why its file cannot be loaded. */
    juce::String describeRow (int row) const;

    /** Whether a background listing, scan or search runs. */
    bool isBusy() const                                     { return pool.getNumJobs() > 0; }

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int maxSearchResults = 5000;

private:
    struct Row
    {
        juce::File file;
        bool isFolder = false;
        std::optional<ScannedFile> facts;
    };

    class List;

    BrowserPreview& preview;
    BrowserPlaces& places;
    juce::File folder;
    std::vector<Row> rows;

    juce::TextEditor pathField, searchField;
    juce::TextButton upButton { "Up" }, starButton { "Star" }, placesButton { "Places" };
    juce::ToggleButton autoplay { "Autoplay" };
    std::unique_ptr<List> list;
    juce::Label statusLine;

    OnDemandThreadPool pool { 1 };
    std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>> (0);

    /** The arrow key that moved the selection and has not been let go since:
        its moves while it auto-repeats play nothing, and a release plays. */
    int heldKey = 0;
    bool playWhenReleased = false;
    bool movingByKey = false;

    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    bool keyPressedInList (const juce::KeyPress& key);
    void moveSelection (int delta, bool extend, int keyCode);
    void keyReleasedInList();

    void playSelected();
    void togglePlay();
    void open (int row);
    void goUp();
    void place (int slotIndex);
    juce::Array<juce::File> selectedFiles() const;

    /** Starts a new listing or search; whatever runs for an older one stops. */
    int startAnew();
    bool isCurrent (int number) const noexcept      { return generation->load() == number; }
    void listInBackground (const juce::File& folderToList);
    void searchInBackground (const juce::String& text);
    void scanInBackground (int number, const juce::Array<juce::File>& files, int firstRow);
    void showContents (const FolderContents& contents);
    void takeFacts (const std::vector<ScannedFile>& facts, int firstRow);
    void showProblem (const juce::String& text);
    void showPlacesMenu();
    void updateStar();

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrowserPanel)
    JUCE_DECLARE_NON_COPYABLE (BrowserPanel)
};

} // namespace Vesk
