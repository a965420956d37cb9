/*
 * Reads and writes the browser's folders and panel state straight through the juce::PropertiesFile
 * it is given. No copy is held here, so each getter parses the stored value afresh. A folder list
 * is one string with a full path on each line: setFolders() joins and saves it, and foldersUnder()
 * splits it again.
 */
#include "gui/browse/BrowserPlaces.h"

namespace Vesk
{

namespace
{
    const juce::String currentKey = "browserFolder";
    const juce::String recentKey = "browserRecentFolders";
    const juce::String favouritesKey = "browserFavourites";
    const juce::String shownKey = "browserShown";
    const juce::String widthKey = "browserWidth";
}

BrowserPlaces::BrowserPlaces (juce::PropertiesFile& settingsToUse) : settings (settingsToUse) {}

juce::File BrowserPlaces::getCurrentFolder() const
{
    const auto path = settings.getValue (currentKey);
    // With nothing stored yet, or a path that is not absolute, the home folder is used. Whether
    // the folder still exists is not checked.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void BrowserPlaces::goTo (const juce::File& folder)
{
    // Saved with the recent folders below.
    settings.setValue (currentKey, folder.getFullPathName());

    auto recent = getRecentFolders();
    // Taking the folder out first keeps it in the list once: going back to it moves it to the
    // front.
    recent.removeAllInstancesOf (folder);
    recent.insert (0, folder);
    // With 11 folders this cuts the one at index 10, the oldest. With ten or fewer the start is at
    // or past the end and nothing goes.
    recent.removeRange (maxRecentFolders, recent.size());
    setFolders (recentKey, recent);
}

juce::Array<juce::File> BrowserPlaces::getRecentFolders() const     { return foldersUnder (recentKey); }
juce::Array<juce::File> BrowserPlaces::getFavourites() const        { return foldersUnder (favouritesKey); }

bool BrowserPlaces::isFavourite (const juce::File& folder) const
{
    return getFavourites().contains (folder);
}

void BrowserPlaces::toggleFavourite (const juce::File& folder)
{
    auto favourites = getFavourites();

    if (favourites.contains (folder))
        favourites.removeAllInstancesOf (folder);
    else
        favourites.add (folder);

    setFolders (favouritesKey, favourites);
}

bool BrowserPlaces::isPanelShown() const            { return settings.getBoolValue (shownKey, false); }
void BrowserPlaces::setPanelShown (bool shown)
{
    settings.setValue (shownKey, shown);
    settings.saveIfNeeded();
}

int BrowserPlaces::getPanelWidth() const
{
    // Limited on reading, not on writing: a stored 1000 comes back as 800.
    return juce::jlimit (200, 800, settings.getIntValue (widthKey, defaultWidth));
}

void BrowserPlaces::setPanelWidth (int width)
{
    settings.setValue (widthKey, width);
    settings.saveIfNeeded();
}

juce::Array<juce::File> BrowserPlaces::foldersUnder (const juce::String& key) const
{
    juce::Array<juce::File> folders;

    for (const auto& path : juce::StringArray::fromLines (settings.getValue (key)))
        if (juce::File::isAbsolutePath (path))
            folders.add (juce::File (path));

    return folders;
}

void BrowserPlaces::setFolders (const juce::String& key, const juce::Array<juce::File>& folders)
{
    juce::StringArray paths;

    for (const auto& folder : folders)
        paths.add (folder.getFullPathName());

    settings.setValue (key, paths.joinIntoString ("\n"));
    settings.saveIfNeeded();
}

} // namespace Vesk
