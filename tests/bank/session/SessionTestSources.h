#pragma once

#include "bank/session/Session.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

/** Sources and edits that the session tests save and look for. */
namespace SessionTestSources
{
    inline juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    /** A short source of its own noise: each seed gives other content. */
    inline juce::File writeSource (const juce::File& file, int seed, int numFrames = 4000)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        TestFixtures::writeWav (file, TestFixtures::makeNoise (1, numFrames, 0.5f, seed), 44100.0);
        return file;
    }

    inline std::shared_ptr<const Vesk::LoadedSample> load (const juce::File& file)
    {
        auto loaded = Vesk::loadSample (file);
        EXPECT_TRUE (loaded.wasOk()) << file.getFullPathName();
        return loaded.sample;
    }

    inline Vesk::SampleEdits allEdits()
    {
        Vesk::SampleEdits edits;
        edits.startFrame = 1200;
        edits.endFrame = 3000;
        edits.fadeInMs = 2.5;
        edits.fadeOutMs = 10.0;
        edits.gainDb = -3.25;
        edits.reverse = true;
        return edits;
    }
}
