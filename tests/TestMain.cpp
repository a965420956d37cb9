#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE's GUI support is started once for the whole run: components need the
// message manager and the desktop, but no test ever puts one on the screen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
