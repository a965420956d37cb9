/*
 * Runs the folder listing and the name search against real files in a scratch folder that each
 * test makes for itself. Small helpers create the files and links and turn the results into paths
 * relative to that folder, so one comparison checks both which files came back and in what order.
 * The search tests drive findFilesByName through its two callbacks: one receives a match and says
 * whether to go on, the other is asked whether the search may continue.
 */
#include "bank/browse/FolderContents.h"
#include "bank/browse/NameSearch.h"

#include "TestFixtures.h"

#include <gtest/gtest.h>

using TestFixtures::ScopedTempFolder;

namespace
{
    juce::StringArray namesOf (const juce::Array<juce::File>& files, const juce::File& root)
    {
        juce::StringArray names;

        for (const auto& file : files)
            names.add (file.getRelativePathFrom (root));

        return names;
    }

    void touch (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    void link (const juce::File& target, const juce::File& linkFile)
    {
        ASSERT_TRUE (target.createSymbolicLink (linkFile, true));
    }

    // The match is added before the count is checked, so stopAfter is the exact number kept: with
    // 2, the first match gives 1 < 2 and goes on, the second gives 2 < 2 and stops.
    juce::StringArray search (const juce::File& folder, const juce::String& text, int stopAfter = 1000)
    {
        juce::Array<juce::File> found;
        Vesk::findFilesByName (folder, text,
                               [&] (const juce::File& file) { found.add (file); return found.size() < stopAfter; },
                               [] { return true; });
        return namesOf (found, folder);
    }
}

TEST (FolderContents, ListsFoldersAndAudioFilesInNameOrder)
{
    ScopedTempFolder temp;

    // Numbers compare by value and case is ignored, which puts kick 2 between Kick 1 and Kick 10;
    // the text file and the dot file must drop out.
    for (auto name : { "Kick 10.wav", "kick 2.WAV", "Kick 1.flac", "notes.txt", ".hidden.wav", "Snare.mp3" })
        touch (temp.getChildFile (name));

    for (auto name : { "Loops 10", "Loops 9", ".git" })
        ASSERT_TRUE (temp.getChildFile (name).createDirectory().wasOk());

    const auto contents = Vesk::listFolder (temp.folder);

    EXPECT_EQ (contents.status, Vesk::FolderContents::Status::ok);
    EXPECT_EQ (namesOf (contents.folders, temp.folder), juce::StringArray ({ "Loops 9", "Loops 10" }));
    EXPECT_EQ (namesOf (contents.audioFiles, temp.folder),
               juce::StringArray ({ "Kick 1.flac", "kick 2.WAV", "Kick 10.wav", "Snare.mp3" }));
}

TEST (FolderContents, SaysWhyAFolderIsNotListed)
{
    ScopedTempFolder temp;
    touch (temp.getChildFile ("file.wav"));

    // An existing file is no folder either, and shares the status and wording of a path that is
    // gone.
    for (const auto& gone : { temp.getChildFile ("removed"), temp.getChildFile ("file.wav") })
    {
        const auto contents = Vesk::listFolder (gone);
        EXPECT_EQ (contents.status, Vesk::FolderContents::Status::missing);
        EXPECT_EQ (contents.describeStatus(), "folder not found");
        EXPECT_TRUE (contents.audioFiles.isEmpty());
    }
}

TEST (NameSearch, FindsAudioFilesBelowAFolderWhateverTheCase)
{
    ScopedTempFolder temp;

    // pad.wav lies in a folder called kicks: a match on the folder's name must not count for the
    // files in it.
    for (auto name : { "Kick 1.wav", "drums/808 KICK.aif", "drums/acoustic/kick-soft.flac",
                       "drums/snare.wav", "kick notes.txt", "drums/kicks/pad.wav" })
        touch (temp.getChildFile (name));

    EXPECT_EQ (search (temp.folder, "kick"),
               juce::StringArray ({ "Kick 1.wav", "drums/808 KICK.aif", "drums/acoustic/kick-soft.flac" }));
    EXPECT_EQ (search (temp.folder, "kick", 2), juce::StringArray ({ "Kick 1.wav", "drums/808 KICK.aif" }));
    EXPECT_TRUE (search (temp.folder, "bass").isEmpty());
}

TEST (NameSearch, EntersEachRealFolderOnceThroughLinksThatLoop)
{
    ScopedTempFolder temp;
    touch (temp.getChildFile ("a/kick.wav"));
    touch (temp.getChildFile ("a/b/kick.wav"));
    // One link leads back to an ancestor and the next to the very folder that holds it, so a walk
    // that followed links unchecked would not end; the third has no target at all.
    link (temp.getChildFile ("a"), temp.getChildFile ("a/b/up"));
    link (temp.getChildFile ("a/b"), temp.getChildFile ("a/b/self"));
    link (temp.getChildFile ("nowhere"), temp.getChildFile ("a/dangling"));

    EXPECT_EQ (search (temp.folder, "KICK"), juce::StringArray ({ "a/kick.wav", "a/b/kick.wav" }));

    // The scratch folder's clean-up follows links, and would loop through these.
    for (auto name : { "a/b/up", "a/b/self", "a/dangling" })
        EXPECT_TRUE (temp.getChildFile (name).deleteFile());
}

TEST (NameSearch, StopsWhenAskedTo)
{
    ScopedTempFolder temp;
    touch (temp.getChildFile ("a/kick.wav"));
    int asked = 0;

    // The first ask gives 0 < 1 and permits, the second 1 < 1 and refuses, and that refusal has to
    // come before the file in a is reported.
    Vesk::findFilesByName (temp.folder, "kick", [] (const juce::File&) { ADD_FAILURE() << "searched after being stopped"; return true; },
                           [&] { return asked++ < 1; });
}
