#include "TestFixtures.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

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

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
