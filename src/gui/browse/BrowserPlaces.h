#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Vesk
{

/** Where the sample browser has been, kept in the program's settings file
    between runs: the folder it shows, the starred folders, the last ten
    folders gone to, and whether the panel is shown and how wide. Each change
    is kept at once. Message thread. */
class BrowserPlaces
{
public:
    static constexpr int maxRecentFolders = 10;
    static constexpr int defaultWidth = 320;

    explicit BrowserPlaces (juce::PropertiesFile& settings);

    juce::File getCurrentFolder() const;

    /** Goes to a folder: it becomes the current one and the newest recent one. */
    void goTo (const juce::File& folder);

    /** The recent folders, newest first. */
    juce::Array<juce::File> getRecentFolders() const;

    juce::Array<juce::File> getFavourites() const;
    bool isFavourite (const juce::File& folder) const;

    /** Stars a folder that is not starred, or unstars one that is. */
    void toggleFavourite (const juce::File& folder);

    bool isPanelShown() const;
    void setPanelShown (bool shown);

    int getPanelWidth() const;
    void setPanelWidth (int width);

private:
    juce::PropertiesFile& settings;

    juce::Array<juce::File> foldersUnder (const juce::String& key) const;
    void setFolders (const juce::String& key, const juce::Array<juce::File>& folders);
};

} // namespace Vesk
