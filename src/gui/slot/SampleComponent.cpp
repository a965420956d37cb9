#include "gui/slot/SampleComponent.h"

#include "bank/format/InputFormats.h"
#include "bank/format/ModuleFormat.h"
#include "bank/sample/Placement.h"
#include "gui/app/BenchmarkLog.h"
#include "gui/app/FileDialogKeys.h"
#include "gui/edit/EditMaths.h"
#include "gui/look/TolvaColours.h"

namespace Vesk
{

void restrictLabelEditor (juce::Label& label, int maxLength, const juce::String& allowedCharacters)
{
    if (auto* editor = label.getCurrentTextEditor())
    {
        editor->setIndents (8, 7);
        editor->setInputRestrictions (maxLength, allowedCharacters);
    }
}

void showText (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

//==============================================================================
void FieldLabel::focusGained (FocusChangeType)
{
    // JUCE's label opens its editor when Tab lands on it; passing a sample's
    // name on the way to the next slot would then claim the name as the user's.
    repaint();
}

void FieldLabel::focusLost (FocusChangeType cause)
{
    juce::Label::focusLost (cause);
    repaint();
}

bool FieldLabel::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey) || ! isEditable())
        return juce::Label::keyPressed (key);

    openedByKeyboard = true;
    showEditor();
    return true;
}

// Enter or Escape closes the editor, which had the keyboard: a field opened
// by Enter keeps it, so that Tab goes on from there. One opened by a click
// leaves it, so that a mouse user's window looks as it always did.
void FieldLabel::textEditorReturnKeyPressed (juce::TextEditor& closing)
{
    closeKeepingKeyboard ([&] { juce::Label::textEditorReturnKeyPressed (closing); });
}

void FieldLabel::textEditorEscapeKeyPressed (juce::TextEditor& closing)
{
    closeKeepingKeyboard ([&] { juce::Label::textEditorEscapeKeyPressed (closing); });
}

void FieldLabel::editorAboutToBeHidden (juce::TextEditor* closing)
{
    openedByKeyboard = false;
    juce::Label::editorAboutToBeHidden (closing);
}

void FieldLabel::closeKeepingKeyboard (const std::function<void()>& closeEditor)
{
    const auto wasOpenedByKeyboard = openedByKeyboard;
    closeEditor();

    if (wasOpenedByKeyboard && isShowing())
        grabKeyboardFocus();
}

std::unique_ptr<juce::AccessibilityHandler> FieldLabel::createAccessibilityHandler()
{
    struct Text : juce::AccessibilityTextValueInterface
    {
        explicit Text (FieldLabel& l) : label (l) {}

        bool isReadOnly() const override                                 { return false; }
        juce::String getCurrentValueAsString() const override            { return label.getText(); }
        void setValueAsString (const juce::String& text) override        { label.setText (text, juce::sendNotification); }

        FieldLabel& label;
    };

    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (FieldLabel& l)
            : juce::AccessibilityHandler (l, juce::AccessibilityRole::editableText,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&l] { l.showEditor(); }),
                                          { std::make_unique<Text> (l) }),
              label (l)
        {
        }

        juce::String getHelp() const override    { return label.getTooltip(); }

        // While it is edited, the focus belongs to its text editor.
        juce::AccessibleState getCurrentState() const override
        {
            return label.isBeingEdited() ? juce::AccessibleState() : juce::AccessibilityHandler::getCurrentState();
        }

        FieldLabel& label;
    };

    return std::make_unique<Handler> (*this);
}

//==============================================================================
namespace
{
    constexpr int repaintPeriodMs = 40;
    const juce::Rectangle<int> waveformArea { SampleComponent::waveformX, SampleComponent::waveformY,
                                              SampleComponent::waveformWidth, SampleComponent::waveformHeight };
}

SampleComponent::SampleComponent()
    : borderColour (TolvaColours::border),
      thumbnail (512, inputFormats(), thumbnailCache)
{
    const auto& font = TolvaLookAndFeel::getRaisonneDemibold();

    // The slot takes the keyboard focus, not its buttons: Tab stops once per
    // slot and the number keys play. A click focuses nothing, so that the
    // window looks to a mouse user exactly as it always has.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    // Its name field and buttons are its own in the accessibility tree.
    setFocusContainerType (FocusContainerType::focusContainer);

    playButton.setComponentID ("play");
    playButton.setWantsKeyboardFocus (false);
    playButton.setMouseClickGrabsKeyboardFocus (false);
    playButton.setLookAndFeel (&transportLookAndFeel);
    playButton.onClick = [this] { togglePreview(); };
    playButton.setEnabled (false);
    addAndMakeVisible (playButton);

    openButton.setComponentID ("open");
    openButton.setWantsKeyboardFocus (false);
    openButton.setMouseClickGrabsKeyboardFocus (false);
    openButton.setLookAndFeel (&folderLookAndFeel);
    openButton.onClick = [this] { openClicked(); };
    openButton.setTooltip ("Select a .wav/.aif/.mp3 file");
    addAndMakeVisible (openButton);

    sampleNameLabel.setComponentID ("sampleName");
    sampleNameLabel.setLookAndFeel (&textFieldLookAndFeel);
    sampleNameLabel.setFont (font.withPointHeight (14.0f));
    sampleNameLabel.setText ("ERROR", juce::dontSendNotification);
    sampleNameLabel.setJustificationType (juce::Justification::left);
    sampleNameLabel.setEditable (true, false, false);
    sampleNameLabel.setTooltip ("Name the sample");
    sampleNameLabel.setColour (juce::Label::textColourId, TolvaColours::border);
    sampleNameLabel.onEditorShow = [this]
    {
        // Once the user has touched the name it counts as theirs: it keeps the darker colour.
        sampleNameLabel.setColour (juce::Label::textColourId, TolvaColours::light_text);
        restrictLabelEditor (sampleNameLabel, ModuleFormat::maxNameLength);

        if (onNameEditorShown != nullptr)
            onNameEditorShown();
    };
    sampleNameLabel.onTextChange = [this]
    {
        if (onNameChanged != nullptr)
            onNameChanged (sampleNameLabel.getText());
    };
    addAndMakeVisible (sampleNameLabel);

    nameCaptionLabel.setComponentID ("nameCaption");
    nameCaptionLabel.setFont (font.withPointHeight (10.0f));
    nameCaptionLabel.setText ("Name:", juce::dontSendNotification);
    nameCaptionLabel.setJustificationType (juce::Justification::left);
    nameCaptionLabel.setEditable (false, false, false);
    addAndMakeVisible (nameCaptionLabel);

    channelLabel.setComponentID ("channel");
    channelLabel.setFont (font.withPointHeight (14.0f));
    channelLabel.setText ("Name:", juce::dontSendNotification);
    channelLabel.setJustificationType (juce::Justification::left);
    channelLabel.setEditable (false, false, false);
    channelLabel.setAlwaysOnTop (true);
    addAndMakeVisible (channelLabel);

    transportSource.addChangeListener (this);
    renderer.onRendered = [this] (std::unique_ptr<RenderedSound> sound) { rendered (std::move (sound)); };
}

SampleComponent::~SampleComponent()
{
    thumbnail.clear();
    transportSource.removeChangeListener (this);
}

void SampleComponent::resized()
{
    channelLabel.setBounds (7, 7, 160, 20);
    nameCaptionLabel.setBounds (7, 92, 160, 20);
    sampleNameLabel.setBounds (7, 112, 160, 35);
    playButton.setBounds (172, 112, 35, 35);
    openButton.setBounds (212, 112, 35, 35);
}

//==============================================================================
void SampleComponent::paint (juce::Graphics& g)
{
    // A drop target's outline wins over the focus ring: it tells where the drop lands.
    const auto showsFocus = hasKeyboardFocus (false) && borderColour == TolvaColours::border;
    g.setColour (showsFocus ? TolvaColours::blue : borderColour);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 8.0f, 2.0f);

    if (isLoading())
    {
        paintLoadProgress (g);
        return;
    }

    if (refusal.isNotEmpty())
    {
        paintRefusal (g);
        return;
    }

    g.setColour (TolvaColours::blue);

    if (thumbnail.getNumChannels() == 0)
    {
        g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (14.0f));
        g.drawFittedText ("Empty", waveformArea, juce::Justification::centred, 1);
        return;
    }

    if (exportedPlan)
        paintExportedShape (g);
    else
        thumbnail.drawChannel (g, waveformArea, 0.0, thumbnail.getTotalLength(), 0, 1.0f);

    if (edited)
        paintEditedMark (g);

    const auto x = playLineX();
    g.setColour (TolvaColours::warning);
    g.drawLine (x, (float) waveformY, x, (float) (waveformY + waveformHeight), 2.0f);
}

void SampleComponent::paintLoadProgress (juce::Graphics& g) const
{
    const auto bar = waveformArea.withSizeKeepingCentre (waveformWidth - 40, 8).toFloat();
    g.setColour (TolvaColours::border);
    g.drawRoundedRectangle (bar, 4.0f, 1.0f);
    g.setColour (TolvaColours::blue);
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) getLoadProgress()), 4.0f);
}

void SampleComponent::paintRefusal (juce::Graphics& g) const
{
    g.setColour (TolvaColours::warning);
    g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (11.0f));
    g.drawFittedText (refusal, waveformArea.reduced (4, 2), juce::Justification::centred, 4, 1.0f);
}

void SampleComponent::paintExportedShape (juce::Graphics& g) const
{
    const auto& plan = *exportedPlan;
    const auto numWritten = planResampling (plan.numSourceFrames, sample->sourceRate).numOutputFrames;
    const auto middle = (float) waveformY + (float) waveformHeight / 2.0f;
    const auto halfHeight = (float) waveformHeight / 2.0f;

    for (int x = 0; x < waveformWidth; ++x)
    {
        const auto column = exportedShapeColumn (plan, numWritten, exportedUnitGain, x, waveformWidth);
        float low = 0.0f, high = 0.0f;
        thumbnail.getApproximateMinMax ((double) column.first / sample->sourceRate, (double) column.end / sample->sourceRate,
                                        0, low, high);

        const auto top = middle - juce::jlimit (-1.0f, 1.0f, high * column.scale) * halfHeight;
        const auto bottom = middle - juce::jlimit (-1.0f, 1.0f, low * column.scale) * halfHeight;
        g.fillRect ((float) (waveformX + x), top, 1.0f, juce::jmax (1.0f, bottom - top));
    }
}

void SampleComponent::paintEditedMark (juce::Graphics& g) const
{
    g.setColour (TolvaColours::blue);
    g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (10.0f));
    g.drawText ("Edited", juce::Rectangle<int> (waveformX + waveformWidth - 60, 7, 60, 20), juce::Justification::centredRight);
}

float SampleComponent::playLineX() const
{
    // An edited slot draws the written sound across the waveform, as the render plays it.
    const auto totalLength = heard != nullptr ? transportSource.getLengthInSeconds() : thumbnail.getTotalLength();

    // A sample of zero length has nowhere to move: its line stays at the start.
    if (totalLength <= 0.0)
        return (float) waveformX;

    const auto position = (float) transportSource.getCurrentPosition();
    return (float) ((double) position / totalLength * (double) waveformWidth + (double) waveformX);
}

void SampleComponent::focusGained (FocusChangeType)
{
    markChanged();
}

void SampleComponent::focusLost (FocusChangeType)
{
    markChanged();
}

void SampleComponent::timerCallback()
{
    const auto changed = std::exchange (changedSinceRepaint, false);

    if (! waveformComplete && thumbnail.isFullyLoaded())
    {
        waveformComplete = true;
        BenchmarkLog::note ("waveform complete");
    }

    const auto animating = isAnimating();

    if (changed || animating)
    {
        ++numRepaintsAsked;
        repaint();
    }

    if (! animating)
        stopTimer();
}

void SampleComponent::markChanged()
{
    changedSinceRepaint = true;

    if (! isTimerRunning())
        startTimer (repaintPeriodMs);
}

bool SampleComponent::isAnimating() const
{
    const auto waveformBeingBuilt = thumbnail.getNumChannels() > 0 && ! thumbnail.isFullyLoaded();
    return transportSource.isPlaying() || isLoading() || waveformBeingBuilt;
}

//==============================================================================
void SampleComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &transportSource)
        return;

    changeState (transportSource.isPlaying() ? Playing : Stopped);
}

void SampleComponent::changeState (TransportState newState)
{
    if (newState == state)
        return;

    state = newState;
    markChanged();

    switch (state)
    {
        case Stopped:   transportSource.setPosition (0.0); break;
        case Starting:  startTransport(); break;
        case Playing:   break;
        case Stopping:  startWhenRendered = false; transportSource.stop(); break;
    }
}

void SampleComponent::startTransport()
{
    if (previewsEdits && renderer.isRendering())
    {
        startWhenRendered = true;
        return;
    }

    if (std::exchange (switchWaiting, false))
        hear (std::move (waiting));

    if (std::exchange (rewindOnNextStart, false))
        transportSource.setPosition (0.0);

    transportSource.start();
}

void SampleComponent::togglePreview()
{
    if (isLoading() || sample == nullptr)
        return;

    if (state == Stopped || state == Stopping)
        changeState (Starting);
    else
        changeState (Stopping);
}

void SampleComponent::stopPreview()
{
    startWhenRendered = false;

    if (state == Starting || state == Playing)
        changeState (Stopping);
}

//==============================================================================
void SampleComponent::openClicked()
{
    chooser = std::make_unique<juce::FileChooser> ("Select a Wave/AIF/MP3 file to play...",
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   inputFilePatterns());

    launchWithKeyboard (*chooser,
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::canSelectMultipleItems,
                        [this] (const juce::FileChooser& fc)
                        {
                            if (onFilesChosen != nullptr && ! fc.getResults().isEmpty())
                                onFilesChosen (fc.getResults());
                        });
}

void SampleComponent::showLoading (std::function<double()> progress)
{
    loadProgress = std::move (progress);

    if (loadProgress != nullptr)
        refusal.clear();

    markChanged();
}

void SampleComponent::showRefusal (const juce::String& reason)
{
    if (reason != refusal)
    {
        refusal = reason;
        markChanged();
    }
}

void SampleComponent::showSample (std::shared_ptr<const LoadedSample> newSample)
{
    auto previewReader = newSample->createReader();
    auto thumbnailReader = newSample->createReader();

    if (previewReader == nullptr || thumbnailReader == nullptr)
        return;

    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (previewReader.release(), true);

    rewindOnNextStart = transportSource.isPlaying();
    transportSource.setSource (newSource.get(), 0, nullptr, newSample->sourceRate);
    transportSource.setGain (newSample->gain);

    thumbnail.setReader (thumbnailReader.release(), ++thumbnailHash);
    waveformComplete = false;
    playButton.setEnabled (true);

    // Only now may the old source go: the transport no longer pulls from it.
    forgetRenders();
    readerSource = std::move (newSource);
    sample = std::move (newSample);
    refusal.clear();
    markChanged();
    BenchmarkLog::note ("sample shown");
}

void SampleComponent::clearSample()
{
    refusal.clear();
    transportSource.stop();
    changeState (Stopped);
    transportSource.setSource (nullptr);
    transportSource.setGain (1.0f);

    // Only now may the source go: the transport no longer pulls from it.
    forgetRenders();
    readerSource.reset();
    sample.reset();
    rewindOnNextStart = false;

    thumbnail.clear();
    playButton.setEnabled (false);
    markChanged();
}

void SampleComponent::showEdits (bool isEdited, float unitGain)
{
    edited = isEdited;
    exportedUnitGain = unitGain;

    if (! edited)
        exportedPlan.reset();

    markChanged();
}

void SampleComponent::previewEdits (const SampleEdits& edits, const ConversionOptions& options)
{
    previewsEdits = sample != nullptr && ! edits.isIdentity();

    if (previewsEdits)
    {
        renderer.render (sample, edits, options);
        return;
    }

    renderer.cancel();

    if (heard != nullptr || switchWaiting)
        switchTo (nullptr);

    // Nothing is left to wait for.
    if (std::exchange (startWhenRendered, false))
        startTransport();
}

void SampleComponent::rendered (std::unique_ptr<RenderedSound> sound)
{
    // Drawn at once, even while the sound waits for the one under way to end.
    exportedPlan = sound->result.written ? sound->result.plan : std::nullopt;
    markChanged();
    switchTo (std::move (sound));

    if (! renderer.isRendering() && std::exchange (startWhenRendered, false))
        startTransport();
}

void SampleComponent::switchTo (std::unique_ptr<RenderedSound> sound)
{
    if (transportSource.isPlaying())
    {
        waiting = std::move (sound);
        switchWaiting = true;
        return;
    }

    waiting.reset();
    switchWaiting = false;
    hear (std::move (sound));
}

void SampleComponent::hear (std::unique_ptr<RenderedSound> sound)
{
    // A render that could not be written plays nothing, as the export writes nothing.
    if (sound != nullptr)
        transportSource.setSource (sound->source.get(), 0, nullptr, ModuleFormat::sampleRate);
    else
        transportSource.setSource (readerSource.get(), 0, nullptr, sample->sourceRate);

    // The transport ramps a new gain over the next block it plays, which may
    // be the first of the sound when a start follows at once: a render plays
    // at unity and the sample at its own gain, far apart. One frame pulled
    // while it is stopped takes the gain at once, and no frame of the sound
    // leaves it.
    transportSource.setGain (sound != nullptr ? 1.0f : sample->gain);
    juce::AudioBuffer<float> frame (2, 1);
    transportSource.getNextAudioBlock (juce::AudioSourceChannelInfo (frame));
    transportSource.setNextReadPosition (0);

    // Only now may the last render go: the transport no longer pulls from it.
    heard = std::move (sound);
    markChanged();
}

void SampleComponent::forgetRenders()
{
    renderer.cancel();
    previewsEdits = switchWaiting = startWhenRendered = false;
    waiting.reset();
    heard.reset();
    exportedPlan.reset();
}

void SampleComponent::showName (const juce::String& name, bool isDefaultName)
{
    showText (sampleNameLabel, name);
    sampleNameLabel.setColour (juce::Label::textColourId, isDefaultName ? TolvaColours::border : TolvaColours::light_text);
}

void SampleComponent::showChannel (int channelNumber)
{
    channel = channelNumber;
    const juce::String number (channelNumber);
    channelLabel.setText (number + ":", juce::dontSendNotification);

    setDescription ("Enter loads files, Delete clears, " + number + " plays or stops");
    playButton.setTitle ("Play or stop slot " + number);
    openButton.setTitle ("Load files into slot " + number);
    sampleNameLabel.setTitle ("Name of slot " + number);
}

std::unique_ptr<juce::AccessibilityHandler> SampleComponent::createAccessibilityHandler()
{
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (SampleComponent& s)
            : juce::AccessibilityHandler (s, juce::AccessibilityRole::group,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&s] { s.openClicked(); })),
              slot (s)
        {
        }

        juce::String getTitle() const override
        {
            const auto title = "Slot " + juce::String (slot.channel);

            if (slot.sample == nullptr)
                return title + ", empty";

            const auto seconds = (double) slot.sample->lengthInFrames / slot.sample->sourceRate;
            return title + ", " + slot.sampleNameLabel.getText() + ", " + juce::String (seconds, 1) + " s";
        }

        SampleComponent& slot;
    };

    return std::make_unique<Handler> (*this);
}

void SampleComponent::showAsDropTarget (bool isTarget)
{
    const auto colour = isTarget ? TolvaColours::black : TolvaColours::border;

    if (colour != borderColour)
    {
        borderColour = colour;
        markChanged();
    }
}

//==============================================================================
bool SampleComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Any mix of audio files, bank folders and sessions, as on the command
    // line: the window opens the first bank or session and fills it with the files.
    return ! files.isEmpty()
           && std::all_of (files.begin(), files.end(), [] (const juce::String& path) { return isWorthPlacing (juce::File (path)); });
}

void SampleComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        showAsDropTarget (true);
}

void SampleComponent::fileDragExit (const juce::StringArray&)
{
    showAsDropTarget (false);
}

void SampleComponent::filesDropped (const juce::StringArray& files, int, int)
{
    showAsDropTarget (false);
    juce::Array<juce::File> chosen;

    for (const auto& path : files)
        chosen.add (juce::File (path));

    if (onFilesChosen != nullptr)
        onFilesChosen (chosen);
}

} // namespace Vesk
