/*
 * Turns the slicing controls into a live search for cuts, and shows the answer as a waveform, a
 * summary line and a button that can or cannot be pressed. A change of method or of a setting that
 * moves cuts goes through findCuts() to LiveCuts, whose answer comes back in onFound and is passed
 * to the waveform and to showCuts(). From then on the waveform owns the cuts: edits by hand change
 * its copy, and playing and slicing both read them there. Slicing and cancelling both end in
 * finish(), which hands control to the owner and so must come last.
 */
#include "gui/edit/SliceView.h"

#include "gui/app/BenchmarkLog.h"
#include "gui/look/EditControls.h"

namespace Vesk
{

namespace
{
    // Must not be 0, which JUCE takes as belonging to no radio group.
    constexpr int methodGroup = 1;
    constexpr double maxGapMs = 500.0;
}

// The slot must hold a sample, since both the waveform and the cut finder dereference it while
// they are constructed. The members are initialised in the order of their declaration, so sample
// has to stay declared before those two.
SliceView::SliceView (EditorModel& modelToEdit, int slotIndex, EditPreview& previewToUse)
    : model (modelToEdit), index (slotIndex), preview (previewToUse),
      sample (model.slot (slotIndex).sample),
      waveform (sample, model.conversion().mono),
      cuts (sample)
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (waveform);
    waveform.onCutsEdited = [this] (const std::vector<juce::int64>& edited) { showCuts (edited); };
    waveform.onSliceClicked = [this] (int slice) { playSlice (slice); };
    // Times a change up to the first paint that shows its cuts. Paints during a search leave
    // changedMs alone, as they still show the earlier cuts.
    waveform.onPainted = [this]
    {
        if (cuts.isFinding())
            return;

        if (const auto since = std::exchange (changedMs, std::nullopt))
            BenchmarkLog::note ("cuts drawn " + juce::String (juce::Time::getMillisecondCounterHiRes() - *since, 1));
    };
    // LiveCuts counts the request as answered before it calls this, so isFinding() is already
    // false when the button is enabled and the waveform repaints.
    cuts.onFound = [this] (const FoundCuts& found)
    {
        // Set before showCuts(), which reads it when there are no cuts.
        problem = found.problem;
        // Replaces cuts edited by hand and ends a drag under way. The slot index counts from 0 and
        // slot numbers from 1, hence the + 1.
        waveform.setCuts (found.cuts, index + 1);
        showCuts (found.cuts);
    };

    for (auto [choice, id] : { std::pair (&onsetsChoice, "onsets"), std::pair (&partsChoice, "equalParts"), std::pair (&beatsChoice, "beats") })
    {
        choice->setComponentID (id);
        choice->setRadioGroupId (methodGroup);
        choice->setClickingTogglesState (true);
        choice->onClick = [this] { showMethodSettings(); findCuts(); };
        styleEditToggle (*choice);
        addAndMakeVisible (choice);
    }

    // Sends no notification, so no search starts before the sliders below have their ranges and
    // values.
    onsetsChoice.setToggleState (true, juce::dontSendNotification);

    const OnsetSettings onsetDefaults;
    const SliceMethod methodDefaults;
    const SliceEdits editDefaults;

    struct SliderSetting { juce::Slider* slider; const char* id; double low, high, step, value; const char* suffix; bool findsCuts; };

    // The fade-out is the one slider that starts no search: it shapes the slices but doesn't move
    // the cuts, and is read through getSliceEdits() when they are played or written.
    for (const auto& setting : { SliderSetting { &sensitivitySlider, "sensitivity", 0.0, 1.0, 0.01, onsetDefaults.sensitivity, "", true },
                                 SliderSetting { &gapSlider, "minimumGap", 0.0, maxGapMs, 1.0, onsetDefaults.minGapMs, " ms", true },
                                 SliderSetting { &partsSlider, "parts", SliceLimits::minParts, SliceLimits::maxParts, 1.0,
                                                 (double) methodDefaults.parts, "", true },
                                 SliderSetting { &tempoSlider, "tempo", SliceLimits::minBpm, SliceLimits::maxBpm, 0.1, methodDefaults.bpm,
                                                 " BPM", true },
                                 SliderSetting { &beatsSlider, "beatsPerSlice", SliceLimits::minBeatsPerSlice, SliceLimits::maxBeatsPerSlice,
                                                 0.25, methodDefaults.beatsPerSlice, "", true },
                                 SliderSetting { &fadeSlider, "fadeOut", 0.0, SliceLimits::maxFadeOutMs, 0.5, editDefaults.fadeOutMs, " ms",
                                                 false } })
    {
        auto& slider = *setting.slider;
        slider.setComponentID (setting.id);
        styleEditSlider (slider);
        // The range comes before the value, which a slider limits to the range it has at that
        // moment.
        slider.setRange (setting.low, setting.high, setting.step);
        slider.setTextValueSuffix (setting.suffix);
        slider.setValue (setting.value, juce::dontSendNotification);
        slider.setDoubleClickReturnValue (true, setting.value);

        // Attached after the default value is set, so that filling in the controls asks for
        // nothing; the one search at the end of the constructor covers them all.
        if (setting.findsCuts)
            slider.onValueChange = [this] { findCuts(); };

        addAndMakeVisible (slider);
    }

    // A tempo is mostly set by ear around the usual ones: the slider gives them more of its length.
    tempoSlider.setSkewFactorFromMidPoint (140.0);
    // Puts 4 beats at the middle of the slider's travel, leaving the finer fractions below it as
    // much room as the longer slices above.
    beatsSlider.setSkewFactorFromMidPoint (4.0);

    eachOnItsPeakToggle.setComponentID ("eachOnItsPeak");
    styleEditToggle (eachOnItsPeakToggle);
    addAndMakeVisible (eachOnItsPeakToggle);

    for (auto* label : { &sensitivityCaption, &gapCaption, &partsCaption, &tempoCaption, &beatsCaption, &fadeCaption, &summary })
    {
        styleEditLabel (*label);
        addAndMakeVisible (label);
    }

    summary.setComponentID ("summary");

    sliceButton.setComponentID ("slice");
    sliceButton.onClick = [this] { slice(); };
    cancelButton.setComponentID ("cancel");
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (sliceButton);
    addAndMakeVisible (cancelButton);

    showMethodSettings();
    findCuts();
}

SliceView::~SliceView()
{
    // The look is a member, destroyed before the Component base class, so the component has to let
    // go of it first.
    setLookAndFeel (nullptr);
}

// Reads the settings of all three methods, whichever is chosen; the method field tells which of
// them count. Onsets is what remains when neither other choice is on.
SliceMethod SliceView::getMethod() const
{
    SliceMethod method;
    method.method = partsChoice.getToggleState() ? SliceMethod::Method::equalParts
                  : beatsChoice.getToggleState() ? SliceMethod::Method::beats
                                                 : SliceMethod::Method::onsets;
    method.onsets = { sensitivitySlider.getValue(), gapSlider.getValue() };
    method.parts = juce::roundToInt (partsSlider.getValue());
    method.bpm = tempoSlider.getValue();
    method.beatsPerSlice = beatsSlider.getValue();
    return method;
}

SliceEdits SliceView::getSliceEdits() const
{
    return { fadeSlider.getValue(),
             eachOnItsPeakToggle.getToggleState() ? SampleEdits::NormaliseOn::cut : SampleEdits::NormaliseOn::wholeSource };
}

void SliceView::findCuts()
{
    // Keeps the earliest time while a run of changes is unanswered, so the log shows the wait
    // since the first of them.
    if (! changedMs)
        changedMs = juce::Time::getMillisecondCounterHiRes();

    summary.setText ("Finding cuts...", juce::dontSendNotification);
    // Stays disabled until showCuts() runs, because the cuts on screen belong to the earlier
    // settings.
    sliceButton.setEnabled (false);
    cuts.find (getMethod());
}

// Describes the cuts given and enables the button to match; it doesn't hand them to the waveform,
// which must already hold them. Each cut starts one slice, so the number of cuts is the number of
// slices.
void SliceView::showCuts (const std::vector<juce::int64>& shown)
{
    const auto numSlices = (int) shown.size();
    const auto firstSlot = index + 1;
    const auto slots = slicesAsSlots (shown, firstSlot, getSliceEdits());
    const auto filled = (int) slots.edits.size();

    sliceButton.setEnabled (numSlices > 0);

    if (numSlices == 0)
    {
        // The finder's message starts a line here, so its first letter is made a capital.
        summary.setText (problem.isNotEmpty() ? problem.substring (0, 1).toUpperCase() + problem.substring (1) : "No slices",
                         juce::dontSendNotification);
        return;
    }

    // With index 2, four cuts and four slots filled, this reads "4 slices into slots 3 to 6", the
    // last slot being 3 + 4 - 1.
    auto text = juce::String (numSlices) + (numSlices == 1 ? " slice" : " slices") + " into "
              + (filled == 1 ? "slot " + juce::String (firstSlot)
                             : "slots " + juce::String (firstSlot) + " to " + juce::String (firstSlot + filled - 1));

    if (slots.leftOut > 0)
        text << "; " << describeLeftOutSlices (slots.leftOut, numSlices);

    summary.setText (text, juce::dontSendNotification);
}

void SliceView::playSlice (int slice)
{
    const auto& shown = waveform.getCuts();
    const auto first = shown.begin() + slice;
    // Takes the slice's own cut and the next one, which marks its end. Of three cuts, slice 0
    // takes cuts 0 and 1, while slice 2 is limited by jmin (4, 3) and takes only its own, having
    // no cut after it.
    const std::vector<juce::int64> ownCuts (first, shown.begin() + juce::jmin (slice + 2, (int) shown.size()));

    // Written as the slot that it would fill: the slices' own edits, the loop's gain.
    auto edits = slicesAsSlots (ownCuts, 1, getSliceEdits()).edits.front();
    edits.gainDb = model.slot (index).edits.gainDb;

    preview.setLooping (false);
    preview.render (sample, edits, model.conversion());
    preview.play();
}

// Only visibility changes: the hidden sliders keep their values, so going back to a method finds
// its settings as they were left.
void SliceView::showMethodSettings()
{
    const auto method = getMethod().method;

    for (auto* onsets : std::initializer_list<juce::Component*> { &sensitivitySlider, &gapSlider, &sensitivityCaption, &gapCaption })
        onsets->setVisible (method == SliceMethod::Method::onsets);

    for (auto* parts : std::initializer_list<juce::Component*> { &partsSlider, &partsCaption })
        parts->setVisible (method == SliceMethod::Method::equalParts);

    for (auto* beats : std::initializer_list<juce::Component*> { &tempoSlider, &beatsSlider, &tempoCaption, &beatsCaption })
        beats->setVisible (method == SliceMethod::Method::beats);
}

void SliceView::slice()
{
    const auto& shown = waveform.getCuts();

    // The Return key gets here whatever the state of the button, so the conditions are tested
    // again: nothing is written without cuts, or while those shown are about to be replaced.
    if (shown.empty() || cuts.isFinding())
        return;

    model.sliceSlot (index, slicesAsSlots (shown, index + 1, getSliceEdits()), (int) shown.size());
    finish();
}

void SliceView::cancel()
{
    finish();
}

void SliceView::finish()
{
    preview.stop();

    // Moves the callback out before calling it, so that it runs once at most and from a local
    // copy, since the owner may delete this view inside the call. Nothing after this may touch a
    // member, here or in the callers.
    if (auto finished = std::exchange (onFinished, nullptr))
        finished();
}

// Other keys return false, so that JUCE offers them to the parent component.
bool SliceView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
        slice();
    else if (key == juce::KeyPress::escapeKey)
        cancel();
    else
        return false;

    return true;
}

void SliceView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

// Rows are cut from the top and bottom of one rectangle and the waveform takes what remains, so
// the order of the calls is the layout. A view 400 high leaves 384 inside the margins and 224 for
// the waveform.
void SliceView::resized()
{
    constexpr int margin = 8, rowHeight = 32, gap = 8, captionWidth = 110, sliderWidth = 260;
    auto area = getLocalBounds().reduced (margin);

    auto methods = area.removeFromTop (rowHeight);

    for (auto* choice : { &onsetsChoice, &partsChoice, &beatsChoice })
        choice->setBounds (methods.removeFromLeft (130));

    area.removeFromTop (gap);
    auto settings = area.removeFromTop (rowHeight);
    const auto placeSetting = [&settings] (juce::Label& caption, juce::Slider& slider)
    {
        caption.setBounds (settings.removeFromLeft (captionWidth));
        slider.setBounds (settings.removeFromLeft (sliderWidth));
        settings.removeFromLeft (gap * 2);
    };

    // Only one method's settings show at a time, so they share the row.
    auto row = settings;
    placeSetting (sensitivityCaption, sensitivitySlider);
    placeSetting (gapCaption, gapSlider);
    settings = row;
    placeSetting (partsCaption, partsSlider);
    settings = row;
    placeSetting (tempoCaption, tempoSlider);
    placeSetting (beatsCaption, beatsSlider);

    auto buttons = area.removeFromBottom (rowHeight);
    sliceButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (gap);
    cancelButton.setBounds (buttons.removeFromRight (110));
    // Takes the width that the two buttons have left, so it must come after them.
    summary.setBounds (buttons);

    area.removeFromBottom (gap);
    auto joins = area.removeFromBottom (rowHeight);
    fadeCaption.setBounds (joins.removeFromLeft (captionWidth));
    fadeSlider.setBounds (joins.removeFromLeft (sliderWidth));
    joins.removeFromLeft (gap * 2);
    eachOnItsPeakToggle.setBounds (joins.removeFromLeft (240));

    area.removeFromBottom (gap);
    area.removeFromTop (gap);
    waveform.setBounds (area);
}

} // namespace Vesk
