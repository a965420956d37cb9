#pragma once

#include "gui/edit/LiveCuts.h"
#include "gui/edit/SliceWaveform.h"
#include "gui/look/TolvaLookAndFeel.h"
#include "gui/model/EditorModel.h"
#include "gui/preview/EditPreview.h"

namespace Vesk
{

/** "Slice into slots": a slot's sample with the cuts that the chosen method
    finds, found again live as its settings change (onsets with their
    sensitivity and gap, equal parts, or beats at a tempo), which the user
    may then drag, remove and add. A click on a slice plays it as the export
    will write it. "Slice" fills this slot and the ones after it with the
    slices, as one step; "Cancel" leaves the bank as it was. Message thread. */
class SliceView : public juce::Component
{
public:
    SliceView (EditorModel& model, int slotIndex, EditPreview& preview);
    ~SliceView() override;

    /** Called once the view is done, sliced or not; its owner then removes it. */
    std::function<void()> onFinished;

    /** Fills the slots with the slices shown, as one step, and finishes. */
    void slice();
    void cancel();

    /** The method that the controls set, without the cuts edited by hand. */
    SliceMethod getMethod() const;

    /** How the slices become slots: their fade-out and what they are normalised on. */
    SliceEdits getSliceEdits() const;

    SliceWaveform& getWaveform() noexcept       { return waveform; }

    /** Whether cuts asked for are still being found. */
    bool isFinding() const noexcept             { return cuts.isFinding(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    EditorModel& model;
    const int index;
    EditPreview& preview;
    const std::shared_ptr<const LoadedSample> sample;

    TolvaLookAndFeel lookAndFeel;
    SliceWaveform waveform;
    LiveCuts cuts;
    juce::String problem;

    /** When the settings first changed since cuts were last drawn (for the benchmark log). */
    std::optional<double> changedMs;

    juce::ToggleButton onsetsChoice { "Onsets" }, partsChoice { "Equal parts" }, beatsChoice { "Beats" };
    juce::Slider sensitivitySlider, gapSlider, partsSlider, tempoSlider, beatsSlider, fadeSlider;
    juce::Label sensitivityCaption { {}, "Sensitivity" }, gapCaption { {}, "Minimum gap" }, partsCaption { {}, "Parts" };
    juce::Label tempoCaption { {}, "Tempo" }, beatsCaption { {}, "Beats per slice" }, fadeCaption { {}, "Fade-out" };
    juce::ToggleButton eachOnItsPeakToggle { "Each slice on its own peak" };
    juce::Label summary;
    juce::TextButton sliceButton { "Slice" }, cancelButton { "Cancel" };

    /** Asks for the cuts of the method now set. */
    void findCuts();
    void showCuts (const std::vector<juce::int64>& shown);
    void playSlice (int slice);

    /** Shows the settings of the method chosen, and only those. */
    void showMethodSettings();
    void finish();

    JUCE_DECLARE_NON_COPYABLE (SliceView)
};

} // namespace Vesk
