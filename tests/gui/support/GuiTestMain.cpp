#include "TestFixtures.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// JUCE's GUI support is started once for the whole run: components need the
// message manager and the desktop, but no test ever puts one on the screen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The bank editor keeps the conversion choices in the program's settings
    // file: the run gets a settings folder of its own, so that it neither
    // reads nor changes the user's choices.
    TestFixtures::ScopedTempFolder settingsHome;
    setenv ("XDG_CONFIG_HOME", settingsHome.folder.getFullPathName().toRawUTF8(), 1);

    // Edits are rendered into temporary files: the run gets a temporary
    // folder of its own, and no render may outlive the program.
    TestFixtures::ScopedTempFolder temporaries;
    setenv ("TMPDIR", temporaries.folder.getFullPathName().toRawUTF8(), 1);

    auto result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    const auto leftBehind = temporaries.folder.findChildFiles (juce::File::findFiles, false, "*.tolva-edit.wav");

    if (! leftBehind.isEmpty())
    {
        std::cerr << leftBehind.size() << " rendered edits outlived the program, e.g. "
                  << leftBehind.getFirst().getFileName() << std::endl;
        return 1;
    }

    return result;
}
