#pragma once

#include "gui/app/TolvaAppWindow.h"

#include "MessageLoop.h"
#include "TestFixtures.h"

/** Helpers for tests of the bank editor. */
namespace EditorTestHelpers
{
    /** Settings kept in a "settings" folder of the test's own, apart from the user's. */
    inline juce::PropertiesFile::Options settingsIn (const juce::File& testFolder)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Tolva test";
        options.filenameSuffix = ".settings";
        options.folderName = testFolder.getChildFile ("settings").getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    /** Runs the message loop until the editor loads nothing, opens no bank
        and exports nothing (bounded). Returns whether it got there. */
    inline bool waitUntilIdle (Vesk::TolvaAppWindow& editor)
    {
        return TestFixtures::runMessageLoopUntil ([&editor] { return ! (editor.getLoads().isLoadingAnything() || editor.getExport().isRunning()); },
                                                  60000);
    }

    /** Starts an export as the folder dialog would, and runs the message loop
        until it has ended (bounded). Returns whether it ended. */
    inline bool exportAndWait (Vesk::TolvaAppWindow& editor, const juce::File& location)
    {
        editor.getExport().start (location);
        return TestFixtures::runMessageLoopUntil ([&editor] { return ! editor.getExport().isRunning(); }, 60000);
    }
}
