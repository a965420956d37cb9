#pragma once

#include "bank/card/BankExport.h"
#include "bank/card/BankReading.h"
#include "bank/slice/Slices.h"
#include "gui/model/BankHistory.h"

namespace Vesk
{

/** What the status line shows: a text, how it reads, and its tooltip. */
struct StatusLine
{
    enum class Tone
    {
        neutral,    ///< progress and notes, in the label colour
        warning     ///< failures, in red
    };

    juce::String text;
    Tone tone = Tone::warning;
    juce::String tooltip;

    /** Set while the line tells of files that could not be loaded: the next
        successful load clears it, anything else shown replaces it. */
    bool isLoadFailure = false;

    bool operator== (const StatusLine& other) const
    {
        return text == other.text && tone == other.tone && tooltip == other.tooltip && isLoadFailure == other.isLoadFailure;
    }
};

//==============================================================================
/** What a slot shows of loading: a file loading into it and how far it has
    come, or why the last file meant for it was refused. */
struct SlotLoad
{
    /** How far the load has come, 0 to 1; null while nothing loads. */
    std::function<double()> progress;

    /** Why the last file meant for the slot was refused, until the slot's next change. */
    juce::String refusal;

    bool isLoading() const noexcept     { return progress != nullptr; }
};

//==============================================================================
/** The bank editor's one state: the eight slots (sample, name and where the
    name came from), what each slot shows of loading, the bank number and
    name, the conversion choices and the status line. The window's widgets only show it; every user action is one
    function here, and every change to the bank is one step of the history.

    Message thread only.
*/
class EditorModel
{
public:
    /** Told after each change, on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** Slot index (0 to 7) shows another sample or name. */
        virtual void slotChanged (int /*index*/) {}

        /** Slot index's edits changed; slotChanged is told too. */
        virtual void slotEditsChanged (int /*index*/) {}

        /** A file began or ended loading into slot index, or was refused. */
        virtual void slotLoadChanged (int /*index*/) {}

        /** The bank number or name changed. */
        virtual void bankFieldsChanged() {}

        virtual void statusChanged() {}
        virtual void conversionChanged() {}
    };

    /** An editor as at start-up, converting as the options say. */
    explicit EditorModel (const ConversionOptions& conversion = {});

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

    const EditorState& state() const noexcept   { return current; }
    const BankSlot& slot (int index) const      { return current.bank.slots[(size_t) index]; }
    NameSource nameSource (int index) const     { return current.nameSources[(size_t) index]; }

    /** The bank that an export writes now. */
    const Bank& bank() const noexcept           { return current.bank; }

    //==============================================================================
    /** Puts a sample that has just loaded into a slot. Loads that were placed
        together end with endPlacement(), which makes them one step. */
    void placeLoadedSample (int index, std::shared_ptr<const LoadedSample> sample);

    /** Records the samples placed since the last step as one step. */
    void endPlacement();

    void clearSlot (int index);
    void swapSlots (int indexA, int indexB);
    void renameSlot (int index, const juce::String& name);

    /** The user opened a slot's name for typing: a default name is theirs
        from now on, as if typed, though that alone makes no step. */
    void claimSlotName (int index);

    /** Cuts slot index's sample into the slices, which fill that slot and the
        slots after it (see placeSlices), as one step; the status line says
        how many slices found no slot. */
    void sliceSlot (int index, const SlicedSlots& slices, int numSlices);

    /** Gives slot index's sample these edits, as one step. */
    void setSlotEdits (int index, const SampleEdits& edits);

    /** Shows edits that a gesture is still making, such as a marker being
        dragged, without a step: the gesture's end makes its one step through
        setSlotEdits, and undoing it goes back to before the gesture. */
    void showSlotEdits (int index, const SampleEdits& edits);

    void setBankNumber (const juce::String& numberText);
    void setBankName (const juce::String& name);

    /** Replaces the whole bank with one read from its folder, as one step:
        the number and name where the folder gave them. */
    void openBank (const BankReadResult& read);

    /** Replaces the whole bank with a session's, its sources loaded (null for
        an empty slot or a missing source), as one step; the session's
        conversion choices become the model's. */
    void openSession (const Session& session, const std::array<std::shared_ptr<const LoadedSample>, ModuleFormat::numChannels>& samples);

    bool undo();
    bool redo();
    bool canUndo() const                        { return history.canUndo(); }
    bool canRedo() const                        { return history.canRedo(); }

    /** Puts a whole state back, as undo does; makes no step of its own. */
    void setState (const EditorState& state);

    //==============================================================================
    const SlotLoad& slotLoad (int index) const          { return slotLoads[(size_t) index]; }

    /** A file loads into slot index, as far as progress tells; null once it no
        longer loads. A load that begins takes a refusal away. */
    void showSlotLoading (int index, std::function<double()> progress);

    /** Tells why a file meant for slot index was refused; the slot's next
        change takes it away. */
    void showSlotRefusal (int index, const juce::String& reason);

    //==============================================================================
    const ConversionOptions& conversion() const noexcept    { return conversionOptions; }
    void setConversion (const ConversionOptions& options);

    //==============================================================================
    const StatusLine& status() const noexcept   { return statusLine; }

    /** Shows a text; the tooltip holds the whole of it (the line is narrow)
        unless another tooltip is given. */
    void showStatus (const juce::String& text, StatusLine::Tone tone = StatusLine::Tone::warning,
                     const juce::String& tooltip = {});

    /** Shows a line as it was, as one kept from earlier. */
    void showStatusLine (const StatusLine& line);

    /** Tells of files that could not be loaded or opened; an empty text says nothing. */
    void showLoadFailure (const juce::String& text);

    /** A load went well: a failure that the line still tells of goes. */
    void clearLoadFailure();

    /** "Exporting 3 of 8...": the sample being converted, from 1. */
    void showExportProgress (int samplesConverted, int samplesInBank);

    /** An export's outcome: a failure in red; after a success the choices
        that differ from the standard conversion, in brief and in full in
        the tooltip, or nothing when there are none. */
    void showExportResult (const ExportResult& result);

private:
    EditorState current;
    std::array<SlotLoad, ModuleFormat::numChannels> slotLoads;
    ConversionOptions conversionOptions;
    StatusLine statusLine;
    BankHistory history;
    juce::ListenerList<Listener> listeners;

    /** Makes one change to the state, as one step of the history. */
    void change (const juce::String& stepName, const std::function<void (EditorState&)>& edit);

    JUCE_DECLARE_NON_COPYABLE (EditorModel)
};

} // namespace Vesk
