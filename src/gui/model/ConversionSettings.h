#pragma once

#include "bank/convert/ConversionOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Vesk
{

/** The conversion choices as the program keeps them between runs, in its
    settings file. Message thread. */
class ConversionSettings
{
public:
    /** The program's settings file: "Vesk Tolva Bank Maker.settings" in
        $XDG_CONFIG_HOME, or in ~/.config when that is not set. */
    static juce::PropertiesFile::Options programSettings();

    explicit ConversionSettings (const juce::PropertiesFile::Options& options);

    /** The choices kept, or the standard ones where none are. */
    ConversionOptions restore();

    /** Keeps the choices at once, so that they survive however the program ends. */
    void store (const ConversionOptions& options);

    /** The settings file itself, which keeps the program's other settings too. */
    juce::PropertiesFile& getFile()     { return *settings.getUserSettings(); }

private:
    juce::ApplicationProperties settings;

    JUCE_DECLARE_NON_COPYABLE (ConversionSettings)
};

/** A choice as the conversion menu names it, as a musician would read it;
    tolva and the settings file keep the short identifiers (see nameOf). */
juce::String menuTextOf (ConversionOptions::Resampler);
juce::String menuTextOf (ConversionOptions::MonoSource);
juce::String menuTextOf (ConversionOptions::Dither);

/** The conversion menu: the resampler, the mono source and the dither, each
    current choice ticked. Choosing an item hands the options with that one
    choice changed to choose, after the menu has closed. */
juce::PopupMenu createConversionMenu (const ConversionOptions& current,
                                      std::function<void (const ConversionOptions&)> choose);

} // namespace Vesk
