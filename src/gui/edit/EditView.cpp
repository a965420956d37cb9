/*
 * Ties one slot's sample to its controls, readouts and waveform. What the user changes goes
 * through setEdits or setGain into the model, whose listener calls lead back to showEdits; that
 * rewrites the controls from the model and asks the preview for the new sound. While a handle or
 * the gain slider is dragged, the changes are shown but the render waits for the end of the drag.
 * The window at the end of the code swaps its content between this view and a slicing view, and
 * both use the same preview.
 */
#include "gui/edit/EditView.h"

#include "bank/format/ModuleFormat.h"
#include "gui/app/BenchmarkLog.h"
#include "gui/look/EditControls.h"
#include "gui/look/TolvaColours.h"
#include "gui/widgets/KeyboardFocus.h"

namespace Vesk
{

namespace
{
    // One press doubles the scale or halves it, so a press of each button gives the old scale
    // again unless a limit of WaveformWindow came in between.
    constexpr double zoomStep = 2.0;
    constexpr double maxGainDb = 24.0;
}

//==============================================================================
EditView::EditView (EditorModel& modelToEdit, int slotIndex, EditPreview& previewToUse)
    : model (modelToEdit), index (slotIndex), preview (previewToUse),
      sample (model.slot (slotIndex).sample),
      headerBytes (moduleFileBytes (sample->metadata, 0)),
      waveform (modelToEdit, slotIndex)
{
    setLookAndFeel (&lookAndFeel);
    setSize (defaultWidth, defaultHeight);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (waveform);
    waveform.onWindowChanged = [this] { showWindow(); };
    // The waveform has shown the drag's moves itself; its end goes through setEdits to become a
    // step of the history.
    waveform.onDragEnded = [this] (const SampleEdits& edits) { setEdits (edits); };
    waveform.onPainted = [this]
    {
        // Taking the time out leaves nothing for the next paint, so one change is noted once
        // however often the waveform is painted.
        if (const auto since = std::exchange (editsChangedMs, std::nullopt))
            BenchmarkLog::note ("edit drawn " + juce::String (juce::Time::getMillisecondCounterHiRes() - *since, 1));
    };

    scrollBar.setComponentID ("scroll");
    scrollBar.setAutoHide (false);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, TolvaColours::border);
    scrollBar.setColour (juce::ScrollBar::trackColourId, TolvaColours::background);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);

    const auto setUpButton = [this] (juce::Button& button, const juce::String& id, std::function<void()> onClick)
    {
        button.setComponentID (id);
        button.onClick = std::move (onClick);
        addAndMakeVisible (button);
    };

    setUpButton (playButton, "play", [this] { play(); });
    setUpButton (stopButton, "stop", [this] { stop(); });
    setUpButton (zoomInButton, "zoomIn", [this] { waveform.zoom (zoomStep); });
    setUpButton (zoomOutButton, "zoomOut", [this] { waveform.zoom (1.0 / zoomStep); });
    // Default edits replace the cut, fades, gain and reverse together, as one step.
    setUpButton (resetButton, "reset", [this] { setEdits ({}); });
    setUpButton (trimButton, "trimSilence", [this] { trimSilence(); });
    setUpButton (sliceButton, "sliceIntoSlots", [this]
    {
        if (onSliceRequested != nullptr)
            onSliceRequested();
    });

    // Looping belongs to the preview and not to the slot's edits, so it makes no step in the
    // history.
    setUpButton (loopToggle, "loop", [this] { preview.setLooping (loopToggle.getToggleState()); });
    setUpButton (reverseToggle, "reverse", [this]
    {
        // Starts from a copy of the slot's edits, so that the cut, fades and gain stay as they
        // are.
        auto edits = model.slot (index).edits;
        edits.reverse = reverseToggle.getToggleState();
        setEdits (edits);
    });
    setUpButton (snapToggle, "snap", [this] { waveform.setSnapping (snapToggle.getToggleState()); });
    // Matches the waveform's own initial state, so it needs no notification.
    snapToggle.setToggleState (true, juce::dontSendNotification);

    for (auto* toggle : { &loopToggle, &reverseToggle, &snapToggle })
        styleEditToggle (*toggle);

    const auto setUpSlider = [this] (juce::Slider& slider, const juce::String& id, double low, double high, double value)
    {
        slider.setComponentID (id);
        styleEditSlider (slider);
        // The range has to come before the value: a juce::Slider clamps its value to its range,
        // which is 0 to 10 until it is set, and the threshold's values are negative.
        slider.setRange (low, high, 0.1);
        slider.setTextValueSuffix (" dB");
        slider.setValue (value, juce::dontSendNotification);
        slider.setDoubleClickReturnValue (true, value);
        addAndMakeVisible (slider);
    };

    setUpSlider (gainSlider, "gain", -maxGainDb, maxGainDb, 0.0);
    gainSlider.onDragStart = [this] { gainBeingDragged = true; };
    // Values that come during a drag are shown without a step; a value that comes outside one is a
    // step at once.
    gainSlider.onValueChange = [this] { setGain (gainSlider.getValue(), ! gainBeingDragged); };
    gainSlider.onDragEnd = [this]
    {
        // Cleared before setGain, which leads to showEdits: that starts no render while the flag
        // is set.
        gainBeingDragged = false;
        setGain (gainSlider.getValue(), true);
    };

    // The slider holds the distance below the peak as a negative number and trimSilence turns the
    // sign round, so -40 on the slider is passed on as 40.
    setUpSlider (thresholdSlider, "threshold", -90.0, -10.0, -defaultSilenceThresholdDb);

    for (auto* label : { &gainCaption, &thresholdCaption, &gainNote, &startReadout, &endReadout, &lengthReadout, &fileReadout })
    {
        styleEditLabel (*label);
        addAndMakeVisible (label);
    }

    gainNote.setColour (juce::Label::textColourId, TolvaColours::warning);
    gainNote.setComponentID ("gainNote");
    startReadout.setComponentID ("startReadout");
    endReadout.setComponentID ("endReadout");
    lengthReadout.setComponentID ("lengthReadout");
    fileReadout.setComponentID ("fileReadout");

    preview.onRendered = [this] (bool written, bool gainLimited) { rendered (written, gainLimited); };
    model.addListener (this);
    // Fills the readouts for the first time and asks for the sound of the slot as it stands.
    showEdits();
}

EditView::~EditView()
{
    // The model and the preview are held by reference and outlive the view. Both can call back
    // into it, so these ties are cut before its members go.
    model.removeListener (this);
    preview.onRendered = nullptr;
    preview.stop();
    scrollBar.removeListener (this);
    // The look and feel is a member and is destroyed before the Component base, which must not be
    // left pointing to it.
    setLookAndFeel (nullptr);
}

void EditView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

// Strips are taken off the edges in turn and the waveform gets what is left: 884 by 262 pixels at
// the default size of 900 by 440.
void EditView::resized()
{
    constexpr int margin = 8, rowHeight = 32, gap = 8;
    auto area = getLocalBounds().reduced (margin);

    auto top = area.removeFromTop (rowHeight);

    for (auto* button : { &playButton, &stopButton })
        button->setBounds (top.removeFromLeft (80).withTrimmedRight (gap));

    loopToggle.setBounds (top.removeFromLeft (80));
    top.removeFromLeft (gap * 2);

    for (auto* button : { &zoomOutButton, &zoomInButton })
        button->setBounds (top.removeFromLeft (100).withTrimmedRight (gap));

    resetButton.setBounds (top.removeFromRight (90));
    top.removeFromRight (gap);
    sliceButton.setBounds (top.removeFromRight (150));

    // The length and the file's size are the longest texts.
    auto readouts = area.removeFromBottom (24);
    // Measured before the loop, which shrinks the row as it goes. The shares add up to 1: a row of
    // 884 pixels gives 186, 186, 256 and 256.
    const auto readoutsWidth = (float) readouts.getWidth();

    for (const auto& [label, share] : { std::make_pair (&startReadout, 0.21f), std::make_pair (&endReadout, 0.21f),
                                        std::make_pair (&lengthReadout, 0.29f), std::make_pair (&fileReadout, 0.29f) })
        label->setBounds (readouts.removeFromLeft (juce::roundToInt (readoutsWidth * share)));

    area.removeFromBottom (gap);
    auto controls = area.removeFromBottom (rowHeight);
    gainCaption.setBounds (controls.removeFromLeft (50));
    gainSlider.setBounds (controls.removeFromLeft (240));
    gainNote.setBounds (controls.removeFromLeft (110));
    reverseToggle.setBounds (controls.removeFromLeft (100));
    snapToggle.setBounds (controls.removeFromLeft (190));

    area.removeFromBottom (gap);
    auto trimRow = area.removeFromBottom (rowHeight);
    trimButton.setBounds (trimRow.removeFromLeft (130).withTrimmedRight (gap));
    thresholdCaption.setBounds (trimRow.removeFromLeft (90));
    thresholdSlider.setBounds (trimRow.removeFromLeft (240));

    area.removeFromTop (gap);
    scrollBar.setBounds (area.removeFromBottom (14));
    area.removeFromBottom (gap / 2);
    waveform.setBounds (area);
}

bool EditView::keyPressed (const juce::KeyPress& key)
{
    // Space plays and stops the sound edited here, Escape closes the window as its close button does.
    if (key == juce::KeyPress::spaceKey)
    {
        if (preview.isPlaying())
            stop();
        else
            play();

        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        // The window's owner may delete this view during the call, so nothing after it touches a
        // member.
        if (auto* window = findParentComponentOfClass<EditWindow>())
            window->closeButtonPressed();

        return true;
    }

    // False leaves the key unused, and JUCE then offers it to the parent components.
    return onOtherKey != nullptr && onOtherKey (key);
}

//==============================================================================
void EditView::setEdits (const SampleEdits& edits)
{
    // The end of a gesture already shown as it went changes nothing that
    // listeners would hear of, but what waits for its end is due now.
    const auto shownAlready = edits == model.slot (index).edits;
    // The comparison above has to come first, since afterwards the slot would hold these edits in
    // any case. The call is made even when they are equal, because it is what records the step.
    model.setSlotEdits (index, edits);

    if (shownAlready)
    {
        // Does by hand what slotEditsChanged does when the model reports a change.
        editsChangedMs = juce::Time::getMillisecondCounterHiRes();
        showEdits();
    }
}

void EditView::setGain (double gainDb, bool asStep)
{
    auto edits = model.slot (index).edits;
    edits.gainDb = gainDb;

    // The two calls differ in the history: setEdits records a step, showSlotEdits puts the value
    // in the slot for the time being.
    if (asStep)
        setEdits (edits);
    else
        model.showSlotEdits (index, edits);
}

void EditView::trimSilence()
{
    const auto trim = findSilenceTrim (*sample, -thresholdSlider.getValue(), model.conversion());

    if (! trim)
        return;

    // The whole sample was searched, not the present cut, so both ends are replaced and a tighter
    // cut can grow again. Gain, fades and reverse are kept.
    auto edits = model.slot (index).edits;
    edits.startFrame = trim->startFrame;
    edits.endFrame = trim->endFrame;

    // An end at the sample's last frame is stored as no edit, as draggedTo in the waveform does. A
    // sound that runs to frame 44100 of 44100 thus keeps an empty endFrame.
    if (edits.endFrame == sample->lengthInFrames)
        edits.endFrame.reset();

    setEdits (edits);
}

void EditView::play()
{
    // Set again before playing, since the slicing view is given the same preview.
    preview.setLooping (loopToggle.getToggleState());
    preview.play();
}

void EditView::rendered (bool written, bool gainLimited)
{
    gainNote.setText (written && gainLimited ? "Gain limited" : "", juce::dontSendNotification);

    // The time is taken out even when nothing plays; otherwise a later render could be noted with
    // an old start.
    if (const auto since = std::exchange (renderRequestedMs, std::nullopt); since && preview.isPlaying())
        BenchmarkLog::note ("edit heard " + juce::String (juce::Time::getMillisecondCounterHiRes() - *since, 1));
}

void EditView::stop()
{
    preview.stop();
}

//==============================================================================
void EditView::slotChanged (int slotIndex)
{
    // The samples are compared as pointers, so a report about the slot that leaves its sample in
    // place ends here.
    if (slotIndex != index || model.slot (index).sample == sample || onSampleGone == nullptr)
        return;

    // Told once: the owner deletes the view.
    auto gone = std::exchange (onSampleGone, nullptr);
    // Called through the local copy, because the view and its onSampleGone may be gone before the
    // call returns. Nothing may follow it.
    gone();
}

void EditView::slotEditsChanged (int slotIndex)
{
    // A slot that has taken another sample may still report edits before the view is deleted;
    // their frames would not belong to the sample shown here.
    if (slotIndex != index || model.slot (index).sample != sample)
        return;

    editsChangedMs = juce::Time::getMillisecondCounterHiRes();
    showEdits();
}

void EditView::conversionChanged()
{
    // The bins were scanned from the mono source chosen before, so they are read anew. The zoom
    // stays, as the sample's length is the same.
    waveform.rescan();
    showEdits();
}

void EditView::showEdits()
{
    const auto& edits = model.slot (index).edits;
    const auto readout = readoutOf (*sample, edits, headerBytes);

    startReadout.setText ("Start " + formatSeconds (readout.startSeconds) + " / " + juce::String (readout.startFrames),
                          juce::dontSendNotification);
    endReadout.setText ("End " + formatSeconds (readout.endSeconds) + " / " + juce::String (readout.endFrames),
                        juce::dontSendNotification);
    lengthReadout.setText ("Length " + formatSeconds (readout.lengthSeconds) + " / " + juce::String (readout.lengthFrames) + " frames",
                           juce::dontSendNotification);
    fileReadout.setText ("File " + juce::File::descriptionOfSizeInBytes (readout.fileBytes)
                             + " (" + juce::String (readout.fileBytes) + " bytes)",
                         juce::dontSendNotification);

    // The slider is left alone under the user's mouse. Elsewhere it is set without notification,
    // or onValueChange would send the value back to the model as a new edit.
    if (! gainSlider.isMouseButtonDown())
        gainSlider.setValue (edits.gainDb, juce::dontSendNotification);

    reverseToggle.setToggleState (edits.reverse, juce::dontSendNotification);
    waveform.repaint();

    // A gesture's moves are drawn as they come; the sound waits for its end.
    if (waveform.isDragging() || gainBeingDragged)
        return;

    // The repaint above only marks the waveform for a later paint, so the time of the change has
    // not been taken out yet and can be copied for the render.
    renderRequestedMs = editsChangedMs;
    preview.render (sample, edits, model.conversion());
}

void EditView::showWindow()
{
    const auto& window = waveform.getWindow();
    // The bar counts in source frames: 884 pixels at 10 frames each make a thumb 8840 frames long.
    // The limits come first because the bar keeps its range within them. No notification is sent,
    // as it would come back through scrollBarMoved.
    scrollBar.setRangeLimits (0.0, (double) sample->lengthInFrames, juce::dontSendNotification);
    scrollBar.setCurrentRange (window.firstFrame, window.framesPerPixel * waveform.getWidth(), juce::dontSendNotification);
}

void EditView::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The waveform keeps the position within the sample and reports it through onWindowChanged, so
    // showWindow then sets the bar to where the view really is.
    waveform.scrollTo (newRangeStart);
}

//==============================================================================
EditWindow::EditWindow (EditorModel& modelToEdit, int slotIndex, EditPreview& previewToUse)
    : juce::DocumentWindow ("Edit sample " + juce::String (slotIndex + 1), juce::Colours::white, juce::DocumentWindow::closeButton, false),
      model (modelToEdit), preview (previewToUse), view (modelToEdit, slotIndex, previewToUse)
{
    setComponentID ("editWindow");
    setUsingNativeTitleBar (true);
    // The view is a member, so the window must not own it. The true makes the window take the
    // view's size.
    setContentNonOwned (&view, true);
    setResizable (true, false);
    setResizeLimits (EditView::minimumWidth, EditView::minimumHeight, 10000, 10000);
    view.onSliceRequested = [this] { startSlicing(); };
}

EditWindow::~EditWindow()
{
    // The content is a member, view or slicing, and is destroyed before the base window, so the
    // window lets go of it first.
    clearContentComponent();
}

void EditWindow::showContent (juce::Component& content, const juce::String& titleWord)
{
    // The new content takes the old one's size, because the window then fits itself to its content
    // and would otherwise jump.
    content.setSize (getContentComponent()->getWidth(), getContentComponent()->getHeight());
    setContentNonOwned (&content, true);
    setName (titleWord + " sample " + juce::String (view.getSlotIndex() + 1));

    if (isShowing())
        giveKeyboardFocus (content);
}

void EditWindow::startSlicing()
{
    // A second request would replace the slicing view on show and lose what was set in it.
    if (slicing != nullptr)
        return;

    view.stop();
    slicing = std::make_unique<SliceView> (model, view.getSlotIndex(), preview);
    // Ended after the button's click has returned: the view goes with it.
    slicing->onFinished = [safeThis = juce::Component::SafePointer<EditWindow> (this)]
    {
        // The window may be closed and deleted before the message arrives; the safe pointer is
        // null then.
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->endSlicing();
        });
    };
    showContent (*slicing, "Slice");
}

void EditWindow::endSlicing()
{
    // Put back before the slicing view is destroyed, since showContent reads the size from the
    // content still on show.
    showContent (view, "Edit");
    slicing.reset();
    // The slicing view had the use of the preview, so the sound of the slot's edits is asked for
    // again.
    view.showEdits();
}

void EditWindow::closeButtonPressed()
{
    // Stopped here, as "Stop" stops it: stopping waits for the audio device, which must not happen while the window goes.
    view.stop();

    // The owner deletes the window from here, so this stays the last thing done.
    if (onClose != nullptr)
        onClose();
}

} // namespace Vesk
