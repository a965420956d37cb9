/*
 * Keeps the conversion choices in a JUCE settings file and builds the menu that changes them. A
 * menu item hands a full set of options to the caller's function; nothing here stores it, so the
 * caller passes it to store() if it is to last. restore() reads back what store() wrote through
 * the same properties file.
 */
#include "gui/model/ConversionSettings.h"

namespace Vesk
{

juce::PropertiesFile::Options ConversionSettings::programSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JUCE_APPLICATION_NAME_STRING;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // An absolute folder name stands on its own; a relative one is taken from the home folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // A relative XDG_CONFIG_HOME counts as unset: "conf" gives .config in the home folder, not
    // conf.
    options.folderName = juce::File::isAbsolutePath (configHome) ? configHome : ".config";
    return options;
}

ConversionSettings::ConversionSettings (const juce::PropertiesFile::Options& options)
{
    settings.setStorageParameters (options);
}

ConversionOptions ConversionSettings::restore()
{
    return restoreConversionOptions (*settings.getUserSettings());
}

void ConversionSettings::store (const ConversionOptions& options)
{
    storeConversionOptions (*settings.getUserSettings(), options);
    // Writes now if something changed, without waiting for the file's delayed save.
    settings.saveIfNeeded();
}

//==============================================================================
juce::String menuTextOf (ConversionOptions::Resampler choice)
{
    return choice == ConversionOptions::Resampler::standard ? "Standard (as the module's files have always been made)"
                                                            : "High quality (band-limited)";
}

juce::String menuTextOf (ConversionOptions::MonoSource choice)
{
    switch (choice)
    {
        case ConversionOptions::MonoSource::first:  return "First channel";
        case ConversionOptions::MonoSource::mix:    return "Mix of all channels";
        case ConversionOptions::MonoSource::left:   return "Left channel";
        case ConversionOptions::MonoSource::right:  return "Right channel";
    }

    // Reached only by a value outside the four above.
    return {};
}

juce::String menuTextOf (ConversionOptions::Dither choice)
{
    return choice == ConversionOptions::Dither::none ? "No dither" : "TPDF dither";
}

//==============================================================================
namespace
{
    // The pointer to member picks the field, and its type picks the list of choices and the
    // menuTextOf overload, so one function serves all three sections.
    template <typename Choice>
    void addChoiceSection (juce::PopupMenu& menu, const juce::String& title, const ConversionOptions& current,
                           Choice ConversionOptions::* choiceInOptions,
                           const std::function<void (const ConversionOptions&)>& choose)
    {
        menu.addSectionHeader (title);

        for (const auto choice : allChoices<Choice>())
        {
            auto options = current;
            options.*choiceInOptions = choice;
            // The captures are copies because the item runs after this function has returned, when
            // current and choose may be gone.
            menu.addItem (menuTextOf (choice), true, current.*choiceInOptions == choice, [choose, options] { choose (options); });
        }
    }
}

juce::PopupMenu createConversionMenu (const ConversionOptions& current,
                                      std::function<void (const ConversionOptions&)> choose)
{
    juce::PopupMenu menu;
    addChoiceSection (menu, "Resampler", current, &ConversionOptions::resampler, choose);
    addChoiceSection (menu, "Mono from", current, &ConversionOptions::mono, choose);
    addChoiceSection (menu, "Dither", current, &ConversionOptions::dither, choose);
    return menu;
}

} // namespace Vesk
