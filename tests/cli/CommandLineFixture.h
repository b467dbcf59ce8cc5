#pragma once

#include "cli/TavloProcess.h"
#include "formats/ProjectFile.h"

#include "support/DiscFixtures.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <csignal>

// The command line `tavlo` as scripts run it: a child process with its own home, judged by its exit
// code, its output and, for what it writes, by md5sum, sox and cmp.
namespace CommandLineFixture
{
using namespace DiscFixtures;
using TestHelpers::TempFolder;

constexpr int framesOf4s = 4 * 75;

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory().wasOk());
        ASSERT_TRUE (sources.createDirectory().wasOk());
        setIntakeDefaults (0, 0);
    }

    TavloProcess::Outcome tavlo (const juce::StringArray& arguments) { return TavloProcess::run (arguments, home); }

    // Ctrl+C to the command once its standard error shows `shown`: it must stop as Cancel does, with
    // exit code 130, "Stopping..." and `lastLine` at the end. Call it in ASSERT_NO_FATAL_FAILURE.
    void stopWithCtrlC (const juce::StringArray& arguments, const juce::String& shown, const juce::String& lastLine)
    {
        TavloProcess process (arguments, home);
        ASSERT_TRUE (process.start());
        ASSERT_TRUE (TestHelpers::pumpUntil ([&] { return process.errorsSoFar().contains (shown); }, 60000))
            << process.wait().err;
        process.signal (SIGINT);

        const auto run = process.wait();
        EXPECT_EQ (run.exitCode, 130) << run.err;
        EXPECT_TRUE (run.err.contains ("Stopping...\n")) << run.err;
        EXPECT_TRUE (run.err.endsWith (lastLine)) << run.err;
    }

    // A project of sox's tones, a track each, lengths in frames, back to back after the first pregap.
    juce::File makeProject (const std::vector<int>& frames, const std::function<void (CDItem&)>& adjust = {})
    {
        juce::Array<juce::File> files;
        for (size_t i = 0; i < frames.size(); ++i)
            files.add (makeSoxFile (sources, "t" + juce::String ((int) i + 1) + ".flac", frames[i] * 588,
                                    "sine " + juce::String (300 + 100 * (int) i) + " sine 555"));
        return saveProject (files, adjust);
    }

    // A project of the files, a track each, with texts and ISRCs, saved with a job's details.
    juce::File saveProject (const juce::Array<juce::File>& files, const std::function<void (CDItem&)>& adjust = {})
    {
        CDItem disc;
        addFiles (disc, files);
        disc.title = "Tones";
        disc.performer = "sox";
        // A track's ISRC is on its first row (the pregap, for track 1).
        for (int row = 0, previous = 0; row < disc.getItemSize(); previous = disc.getItem (row++)->trackNumber)
            if (auto* item = disc.getItem (row); item->trackNumber != previous)
                item->isrc = "USS1Z99" + juce::String (item->trackNumber).paddedLeft ('0', 5);
        if (adjust)
            adjust (disc);

        const auto project = folder / "tones.tavlo";
        EXPECT_TRUE (ProjectFile::save (project, disc,
                                        { 0, "AB12345", 2, "someone@example.com", false, ProjectStage::editing }));
        return project;
    }

    // What the audio image of those sources must hold: the first track's two-second pregap, then the
    // sources' samples as sox decodes them.
    juce::File expectedImage (int tracks)
    {
        const auto expected = folder / "expected.dat";
        juce::MemoryBlock zeros (150 * 2352, true);
        expected.replaceWithData (zeros.getData(), zeros.getSize());
        for (int i = 1; i <= tracks; ++i)
        {
            const auto raw = folder / ("t" + juce::String (i) + ".raw");
            EXPECT_EQ (TestHelpers::runTool (
                           { "sox", sources.getChildFile ("t" + juce::String (i) + ".flac").getFullPathName(), "-t",
                             "raw", "-e", "signed-integer", "-b", "16", "-L", raw.getFullPathName() }),
                       0);
            juce::MemoryBlock samples;
            raw.loadFileAsData (samples);
            juce::FileOutputStream (expected).write (samples.getData(), samples.getSize());
        }
        return expected;
    }

    static juce::String md5sumCheck (const juce::File& set)
    {
        juce::String said;
        const auto code = TestHelpers::runTool (
            { "sh", "-c", "cd '" + set.getFullPathName() + "' && md5sum -c MD5-Checksum.md5" }, &said);
        return code == 0 ? said.trim() : "md5sum -c failed: " + said;
    }

    TempFolder folder;
    juce::File home = folder / "home", sources = folder / "sources";
    ScriptedUserInteraction ui; // for the projects the tests make
};
} // namespace CommandLineFixture
