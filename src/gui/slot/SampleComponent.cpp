/*
 * Shows one slot and turns what the user does there into callbacks; the sound itself belongs to
 * the SlotPreview it is given. Changes from the preview or from the owner's show methods only set
 * a flag, and a timer turns them into repaints, running on while something moves and stopping when
 * nothing does. Painting reads the preview's current state afresh each time. Files from the dialog
 * and from a drop leave through the same callback, so the owner decides what is loaded and where.
 * The preview must outlive the component, which hooks itself into it on construction and unhooks
 * on destruction.
 */
#include "gui/slot/SampleComponent.h"

#include "bank/format/InputFormats.h"
#include "bank/format/ModuleFormat.h"
#include "bank/sample/Placement.h"
#include "gui/app/FileDialogKeys.h"
#include "gui/edit/EditMaths.h"
#include "gui/look/TolvaColours.h"

namespace Vesk
{

//==============================================================================
namespace
{
    // At most 25 repaints a second, however fast the changes come.
    constexpr int repaintPeriodMs = 40;
    const juce::Rectangle<int> waveformArea { SampleComponent::waveformX, SampleComponent::waveformY,
                                              SampleComponent::waveformWidth, SampleComponent::waveformHeight };
}

SampleComponent::SampleComponent (SlotPreview& slotPreview)
    : preview (slotPreview),
      borderColour (TolvaColours::border)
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
    playButton.onClick = [this]
    {
        // The press is only reported: the component does not start the preview itself, so whoever
        // sets the callback decides what else must stop.
        if (onPlayPressed != nullptr)
            onPlayPressed();
    };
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
    // A placeholder until showName sets the real name.
    sampleNameLabel.setText ("ERROR", juce::dontSendNotification);
    sampleNameLabel.setJustificationType (juce::Justification::left);
    // One click opens the editor, and leaving it by losing the focus keeps what was typed.
    sampleNameLabel.setEditable (true, false, false);
    sampleNameLabel.setTooltip ("Name the sample");
    sampleNameLabel.setColour (juce::Label::textColourId, TolvaColours::border);
    sampleNameLabel.onEditorShow = [this]
    {
        // Once the user has touched the name it counts as theirs: it keeps the darker colour.
        sampleNameLabel.setColour (juce::Label::textColourId, TolvaColours::light_text);
        // The label makes a new editor each time it opens, so the limit has to be set here each
        // time rather than once in the constructor.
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
    // Also a placeholder: showChannel replaces it with the slot's number.
    channelLabel.setText ("Name:", juce::dontSendNotification);
    channelLabel.setJustificationType (juce::Justification::left);
    channelLabel.setEditable (false, false, false);
    channelLabel.setAlwaysOnTop (true);
    addAndMakeVisible (channelLabel);

    // The preview has room for one listener only: a second component on the same preview would
    // take this one's place.
    preview.onChanged = [this] { previewChanged(); };
    // The preview may have held a sample before this component existed, and no change is reported
    // for that.
    playButton.setEnabled (preview.getSample() != nullptr);
}

SampleComponent::~SampleComponent()
{
    // The callback holds this component's address, and the preview lives on without it.
    preview.onChanged = nullptr;
}

void SampleComponent::resized()
{
    // The layout is fixed in pixels and does not follow the component's size.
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

    // The states are tried in order: a running load hides everything else, then a refusal in a
    // slot without a sample, then the empty slot, and only then the waveform.
    if (isLoading())
    {
        paintLoadProgress (g);
        return;
    }

    // A slot that still holds its sample goes on showing it: the status line says what was refused.
    if (refusal.isNotEmpty() && preview.getSample() == nullptr)
    {
        paintRefusal (g);
        return;
    }

    g.setColour (TolvaColours::blue);
    auto& thumbnail = preview.getThumbnail();

    if (thumbnail.getNumChannels() == 0)
    {
        g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (14.0f));
        g.drawFittedText ("Empty", waveformArea, juce::Justification::centred, 1);
        return;
    }

    // The plan is there only once a render has been written. Until the first one lands, or when
    // the last could not be written, an edited slot shows the plain waveform. While a later render
    // is under way, the shape of the last one stays.
    if (const auto& plan = preview.getRenderedPlan(); edited && plan.has_value())
        paintExportedShape (g, *plan);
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
    // The fill is a share of the bar's width: a progress of 0.25 fills its left quarter.
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) getLoadProgress()), 4.0f);
}

void SampleComponent::paintRefusal (juce::Graphics& g) const
{
    g.setColour (TolvaColours::warning);
    g.setFont (TolvaLookAndFeel::getRaisonneDemibold().withPointHeight (11.0f));
    g.drawFittedText (refusal, waveformArea.reduced (4, 2), juce::Justification::centred, 4, 1.0f);
}

// Draws the edited sound, from the written frames where the preview has them. It has none for a
// render that is too long or cannot be read; the shape is then worked out from the sample's
// thumbnail and the plan, column by column. A sample is surely there, since the preview drops its
// plan whenever its sample changes or goes.
void SampleComponent::paintExportedShape (juce::Graphics& g, const ConversionPlan& plan) const
{
    if (const auto& shape = preview.getRenderedShape(); ! shape.empty())
    {
        paintRenderedShape (g, shape);
        return;
    }

    const auto& sample = preview.getSample();
    const auto& thumbnail = preview.getThumbnail();
    // The length after resampling, so that the columns are spread over the sound as written and
    // not over the source.
    const auto numWritten = planResampling (plan.numSourceFrames, sample->sourceRate).numOutputFrames;
    const auto middle = (float) waveformY + (float) waveformHeight / 2.0f;
    const auto halfHeight = (float) waveformHeight / 2.0f;

    for (int x = 0; x < waveformWidth; ++x)
    {
        const auto column = exportedShapeColumn (plan, numWritten, exportedUnitGain, x, waveformWidth);
        float low = 0.0f, high = 0.0f;
        // The thumbnail is asked in seconds, the column is in source frames: frame 22050 of a
        // 44100 Hz sample is 0.5 s.
        thumbnail.getApproximateMinMax ((double) column.first / sample->sourceRate, (double) column.end / sample->sourceRate,
                                        0, low, high);

        // Screen y grows downwards, so the highest value gives the top edge. A scaled value of 1.5
        // is held at 1 and ends at the area's edge instead of being drawn over the labels.
        const auto top = middle - juce::jlimit (-1.0f, 1.0f, high * column.scale) * halfHeight;
        const auto bottom = middle - juce::jlimit (-1.0f, 1.0f, low * column.scale) * halfHeight;
        // At least one pixel high, so that silence still shows as a line.
        g.fillRect ((float) (waveformX + x), top, 1.0f, juce::jmax (1.0f, bottom - top));
    }
}

// Spreads the runs evenly over the columns, each column showing the lowest and highest value of
// the runs that fall to it.
void SampleComponent::paintRenderedShape (juce::Graphics& g, const std::vector<juce::Range<float>>& shape) const
{
    // Drawn beside the unedited sample at its own gain, as the plan's shape is.
    const auto scale = exportedUnitGain > 0.0f ? 1.0f / exportedUnitGain : 1.0f;
    const auto middle = (float) waveformY + (float) waveformHeight / 2.0f;
    const auto halfHeight = (float) waveformHeight / 2.0f;
    const auto numRuns = (juce::int64) shape.size();

    for (int x = 0; x < waveformWidth; ++x)
    {
        // Multiplied before dividing, so that no run is lost to rounding. For 1000 runs on 240
        // columns, column 0 takes runs 0 to 3 and column 5 takes 20 to 24.
        const auto first = numRuns * x / waveformWidth;
        // With fewer runs than columns the range would often be empty; one run is then taken
        // anyway and neighbouring columns repeat it. The end never passes the last run, as x stays
        // below the width.
        const auto end = juce::jmax (first + 1, numRuns * (x + 1) / waveformWidth);
        auto levels = shape[(size_t) first];

        for (auto run = first + 1; run < end; ++run)
            levels = levels.getUnionWith (shape[(size_t) run]);

        const auto top = middle - juce::jlimit (-1.0f, 1.0f, levels.getEnd() * scale) * halfHeight;
        const auto bottom = middle - juce::jlimit (-1.0f, 1.0f, levels.getStart() * scale) * halfHeight;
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
    // Fraction 0 lies on the area's left edge and 1 on its right edge, just past the last column.
    return (float) (preview.getPlayedFraction() * (double) waveformWidth + (double) waveformX);
}

void SampleComponent::focusGained (FocusChangeType)
{
    // The focus ring is drawn by paint, so gaining or losing the focus needs a full repaint.
    markChanged();
}

void SampleComponent::focusLost (FocusChangeType)
{
    markChanged();
}

// Asks for at most one repaint a tick, whatever happened since the last. A marked change may touch
// the border or the labels and repaints everything; mere movement repaints the waveform only.
void SampleComponent::timerCallback()
{
    // Read and cleared in one go, so that a change marked after this point counts for the next
    // tick.
    const auto changed = std::exchange (changedSinceRepaint, false);
    const auto animating = isAnimating();

    if (changed || animating)
    {
        ++numRepaintsAsked;

        // What moves (the play line, a load's progress, a waveform being
        // built) lies within the waveform's area, the play line's width around it.
        if (changed)
            repaint();
        else
            repaint (waveformArea.expanded (2, 0));
    }

    // An idle slot costs no ticks. The next markChanged starts the timer again, as does the
    // preview's message that it began to play.
    if (! animating)
        stopTimer();
}

// The one way to ask for a repaint outside the timer: several changes within a period become a
// single repaint.
void SampleComponent::markChanged()
{
    changedSinceRepaint = true;

    // Starting a running timer would begin its period anew, so changes closer together than 40 ms
    // could put off the repaint without end.
    if (! isTimerRunning())
        startTimer (repaintPeriodMs);
}

bool SampleComponent::isAnimating() const
{
    return preview.isMoving() || isLoading();
}

void SampleComponent::previewChanged()
{
    // The button follows at once; only the drawing waits for the timer.
    playButton.setEnabled (preview.getSample() != nullptr);
    markChanged();
}

//==============================================================================
void SampleComponent::openClicked()
{
    // Held as a member, so that the chooser is not destroyed when this method returns. Opening
    // another replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Select a Wave/AIF/MP3 file to play...",
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   inputFilePatterns());

    launchWithKeyboard (*chooser,
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::canSelectMultipleItems,
                        [this] (const juce::FileChooser& fc)
                        {
                            // A cancelled dialog gives no results and must not reach the callback
                            // as an empty choice.
                            if (onFilesChosen != nullptr && ! fc.getResults().isEmpty())
                                onFilesChosen (fc.getResults());
                        });
}

void SampleComponent::showLoading (std::function<double()> progress)
{
    // Asked before and after the exchange, so that both the start and the end of a load are drawn.
    // A call that finds no load and starts none repaints nothing.
    const auto wasLoading = isLoading();
    loadProgress = std::move (progress);

    // This also starts the timer, which then keeps itself going through isAnimating and reads the
    // progress at each repaint.
    if (wasLoading || isLoading())
        markChanged();
}

void SampleComponent::showRefusal (const juce::String& reason)
{
    // An empty reason takes the refusal away. One that is already shown causes no repaint.
    if (reason != refusal)
    {
        refusal = reason;
        markChanged();
    }
}

// Both values are only stored here: the shape comes from the preview's own render, so the two must
// describe the same edits. The gain is what the shape is divided by when it is drawn.
void SampleComponent::showEdits (bool isEdited, float unitGain)
{
    edited = isEdited;
    exportedUnitGain = unitGain;
    markChanged();
}

void SampleComponent::showName (const juce::String& name, bool isDefaultName)
{
    showText (sampleNameLabel, name);
    // A default name keeps the paler colour the label starts with. Opening the editor darkens it,
    // and this call settles the colour again.
    sampleNameLabel.setColour (juce::Label::textColourId, isDefaultName ? TolvaColours::border : TolvaColours::light_text);
}

void SampleComponent::showChannel (int channelNumber)
{
    // Kept as a number too, because the accessibility title is put together from it whenever it is
    // asked for.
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
    // Presents the slot as a group whose press action opens the file dialog.
    struct Handler : juce::AccessibilityHandler
    {
        explicit Handler (SampleComponent& s)
            : juce::AccessibilityHandler (s, juce::AccessibilityRole::group,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&s] { s.openClicked(); })),
              slot (s)
        {
        }

        // Built afresh at each call, so it needs no update when the sample or the name changes.
        juce::String getTitle() const override
        {
            const auto title = "Slot " + juce::String (slot.channel);

            const auto& sample = slot.preview.getSample();

            if (sample == nullptr)
                return title + ", empty";

            // A sample of 66150 frames at 44100 Hz in slot 3, named Kick, reads "Slot 3, Kick, 1.5
            // s".
            const auto seconds = (double) sample->lengthInFrames / sample->sourceRate;
            return title + ", " + slot.sampleNameLabel.getText() + ", " + juce::String (seconds, 1) + " s";
        }

        SampleComponent& slot;
    };

    return std::make_unique<Handler> (*this);
}

void SampleComponent::showAsDropTarget (bool isTarget)
{
    // The colour doubles as the state: paint shows the focus ring only while the border has its
    // ordinary colour.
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
    // Files that the slot would not take leave the outline as it is.
    if (isInterestedInFileDrag (files))
        showAsDropTarget (true);
}

void SampleComponent::fileDragExit (const juce::StringArray&)
{
    showAsDropTarget (false);
}

void SampleComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // The outline goes back to normal before the files are handed on, whether or not a callback is
    // set.
    showAsDropTarget (false);
    juce::Array<juce::File> chosen;

    for (const auto& path : files)
        chosen.add (juce::File (path));

    // The files keep the order in which they were dropped.
    if (onFilesChosen != nullptr)
        onFilesChosen (chosen);
}

} // namespace Vesk
