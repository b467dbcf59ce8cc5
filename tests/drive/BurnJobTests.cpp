#include "drive/BurnJob.h"
#include "drive/ImageRecorder.h"

#include "support/DiscFixtures.h"
#include "support/DiscImageTools.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

namespace
{
using namespace DiscFixtures;

constexpr int frameSamples = 588;

// Every status the burn shows, in order; stops the burn on its thread the moment it shows one.
class Statuses : public Job::Watcher
{
public:
    void statusChanged (Job& job, const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        seen.add (text);
        if (text == stopAt && abandon)
            job.abandon();
        else if (text == stopAt)
            job.cancel();
    }
    void progressChanged (Job&, double) override {}

    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

    juce::String stopAt;
    bool abandon = false;

private:
    juce::CriticalSection lock;
    juce::StringArray seen;
};

// The image recorder in a folder, as the drive a burn gets lent.
struct Recorder
{
    explicit Recorder (const juce::File& where) : folder (where), backend (where, false)
    {
        backend.initialize();
        drive = backend.openDevice (0, true);
    }

    // The test CDs taken out of the recorder.
    juce::Array<juce::File> shelf() const
    {
        return folder.findChildFiles (juce::File::findDirectories, false, "TestCD *");
    }

    juce::File folder;
    ImageRecorderBackend backend;
    std::unique_ptr<IDevice> drive;
};

class BurnJobTest : public ::testing::Test
{
protected:
    void SetUp() override { setIntakeDefaults (150, 0); }
    void TearDown() override { setIntakeDefaults (150, 10); }

    JobResult run (BurnJob& burn, IDevice& drive)
    {
        burn.setDrive (drive, 0);
        burn.setWatcher (&statuses);
        EXPECT_TRUE (burn.start (&JobStarter::direct(), nullptr));
        EXPECT_TRUE (burn.waitUntilEnded (120000));
        burn.setWatcher (nullptr);
        return burn.getResult();
    }

    static juce::StringArray said (const BurnJob& burn)
    {
        juce::StringArray lines;
        for (const auto& message : burn.getMessages())
            lines.add (message.title + ": " + message.text);
        return lines;
    }

    // The samples of the files as sox decodes them, raw 16-bit little-endian stereo.
    juce::MemoryBlock soxRaw (const juce::File& file)
    {
        const auto raw = temp / (file.getFileNameWithoutExtension() + ".raw");
        EXPECT_EQ (TestHelpers::runTool ({ "sox", file.getFullPathName(), "-t", "raw", "-e", "signed", "-b", "16", "-L",
                                           raw.getFullPathName() }),
                   0);
        return DiscImageTools::bytesOf (raw);
    }

    TestHelpers::TempFolder temp;
    CDItem disc;
    Statuses statuses;
    ScriptedUserInteraction ui;
};
} // namespace

// Two tracks of sox's making, the second behind a pause: the recorder's sheet reads as the disc to
// cdrdao and cd-info, its BIN holds sox's samples with the pause's silence between them, and the
// read-back found the disc as the master.
TEST_F (BurnJobTest, BurnsTheDiscAsIndependentToolsReadIt)
{
    const auto a = makeSoxFile (temp.get(), "a.wav", 300 * frameSamples, "sine 440");
    const auto b = makeSoxFile (temp.get(), "b.wav", 200 * frameSamples, "pinknoise");
    addFiles (disc, { a, b });
    disc.title = "Burned Headless";
    disc.items[disc.items.size() - 1]->title = "Second";

    Recorder recorder (temp / "recorder");
    auto burn = std::make_unique<BurnJob> (disc);
    ASSERT_EQ (run (*burn, *recorder.drive), JobResult::succeeded) << said (*burn).joinIntoString ("\n");
    EXPECT_TRUE (burn->wasBurned());
    EXPECT_TRUE (said (*burn).isEmpty());
    EXPECT_EQ (burn->getReadBack().text, "Read back: the test CD matches the master.");
    ASSERT_EQ (recorder.shelf().size(), 1);
    EXPECT_EQ (burn->getImageFolder(), recorder.shelf()[0]);
    EXPECT_EQ (statuses.get()[0], "Deleting temporary files");
    EXPECT_TRUE (statuses.get().contains ("Writing..."));
    EXPECT_TRUE (statuses.get().contains ("Reading back the test CD..."));

    const auto cue = recorder.shelf()[0].getChildFile ("TestCD.cue");
    const auto toc = DiscImageTools::linesOf (DiscImageTools::cdrdaoToc (cue));
    EXPECT_TRUE (toc.endsWith ("TOC TYPE: CD_DA\nTRACK  1  Mode AUDIO:\nCOPY NOT PERMITTED\nNO PRE-EMPHASIS\n"
                               "TWO CHANNEL AUDIO\nSTART  00:00:00(     0)\nEND    00:04:00(   300)\n"
                               "TRACK  2  Mode AUDIO:\nCOPY NOT PERMITTED\nNO PRE-EMPHASIS\nTWO CHANNEL AUDIO\n"
                               "PREGAP 00:02:00(   150)\nSTART  00:06:00(   450)\nEND    00:08:50(   650)\n"))
        << toc;
    const auto info = DiscImageTools::cdInfo (cue);
    EXPECT_TRUE (info.contains ("Burned Headless")) << info;
    EXPECT_TRUE (info.contains ("Second")) << info;

    juce::MemoryBlock expected (soxRaw (a));
    expected.append (juce::MemoryBlock ((size_t) 150 * DiscUnits::blockBytes, true).getData(),
                     (size_t) 150 * DiscUnits::blockBytes);
    expected.append (soxRaw (b).getData(), soxRaw (b).getSize());
    const auto expectedBin = temp / "expected.bin";
    ASSERT_TRUE (expectedBin.replaceWithData (expected.getData(), expected.getSize()));
    EXPECT_EQ (TestHelpers::runTool ({ "cmp", expectedBin.getFullPathName(),
                                       recorder.shelf()[0].getChildFile ("TestCD.bin").getFullPathName() }),
               0);

    const auto temporary = burn->getTemporaryFolder();
    EXPECT_TRUE (temporary.isDirectory());
    burn.reset();
    EXPECT_FALSE (temporary.exists());
}

// Stopped while it renders, records or reads back: the burn counts as not burned, says why (nothing
// when it was abandoned for quitting), no test CD is taken out, the recorder keeps no half-written
// image and the temporary folder goes with the job.
TEST_F (BurnJobTest, AStoppedBurnLeavesNothingAndCountsForNothing)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 2000 * frameSamples, 1),
                      makeWav (temp.get(), "b.wav", 2000 * frameSamples, 2) });
    struct Case
    {
        const char* stopAt;
        bool abandon;
        juce::StringArray messages;
        bool discWritten;
    };
    const Case cases[] = {
        { "Writing temporary files", false, { "Ready!: User abort." }, false },
        { "Writing...", false, { "Error!: User abort." }, false },
        { "Writing...", true, { "Error!: User abort." }, false },
        { "Reading back the test CD...", false, { "Error!: User abort." }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stopAt) + (c.abandon ? " (abandoned)" : ""));
        Recorder recorder (temp / "recorder");
        auto burn = std::make_unique<BurnJob> (disc);
        statuses.stopAt = c.stopAt;
        statuses.abandon = c.abandon;
        burn->setDrive (*recorder.drive, 0);
        burn->setWatcher (&statuses);
        ASSERT_TRUE (burn->start (&JobStarter::direct(), nullptr));
        ASSERT_TRUE (burn->waitUntilEnded (120000));

        EXPECT_EQ (burn->getResult(), JobResult::cancelled);
        EXPECT_FALSE (burn->wasBurned());
        EXPECT_EQ (said (*burn), c.messages);
        ui.clear();
        burn->report (ui);
        EXPECT_EQ (ui.getSummaries(), c.abandon ? juce::StringArray() : c.messages);

        EXPECT_TRUE (recorder.shelf().isEmpty());
        EXPECT_EQ (recorder.folder.getChildFile ("TestCD.cue").exists(), c.discWritten);
        EXPECT_FALSE (recorder.folder.getChildFile ("TestCD.bin").exists() && ! c.discWritten);
        const auto temporary = burn->getTemporaryFolder();
        burn.reset();
        EXPECT_FALSE (temporary.exists());
        recorder.folder.deleteRecursively();
    }
}

// A burn that failed on one drive and is started again on another writes through the new drive,
// with the audio it rendered the first time.
TEST_F (BurnJobTest, ASecondStartOnAnotherDriveRendersOnceAndWritesThere)
{
    addFiles (disc, { makeWav (temp.get(), "a.wav", 300 * frameSamples, 1) });
    ASSERT_TRUE ((temp / "file").replaceWithText ("not a folder"));
    auto unusable = std::make_unique<Recorder> ((temp / "file").getChildFile ("recorder"));
    BurnJob burn (disc);
    EXPECT_EQ (run (burn, *unusable->drive), JobResult::failed);
    EXPECT_FALSE (burn.wasBurned());
    unusable.reset();

    Recorder recorder (temp / "recorder");
    EXPECT_EQ (run (burn, *recorder.drive), JobResult::succeeded) << said (burn).joinIntoString ("\n");
    EXPECT_TRUE (burn.wasBurned());
    EXPECT_EQ (recorder.shelf().size(), 1);
    const auto seen = statuses.get();
    EXPECT_EQ (std::count (seen.begin(), seen.end(), "Writing temporary files"), 1) << seen.joinIntoString ("\n");
}
