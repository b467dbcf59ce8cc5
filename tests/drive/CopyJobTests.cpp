#include "drive/CopyJob.h"
#include "drive/DrivePicker.h"

#include "support/CueImages.h"
#include "support/DiscImageTools.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using CueImages::file;
using CueImages::index;
using CueImages::track;

// The disc's and the tracks' CD-Text as cd-info reads it from a sheet: "Disc TITLE" -> text.
std::map<juce::String, juce::String> cdInfoTexts (const juce::String& info)
{
    std::map<juce::String, juce::String> texts;
    juce::String owner;
    for (const auto& line : juce::StringArray::fromLines (info))
    {
        if (line.startsWith ("CD-TEXT for "))
            owner = line.fromFirstOccurrenceOf ("for ", false, false).upToLastOccurrenceOf (":", false, false);
        else if (owner.isNotEmpty() && line.startsWith ("\t"))
            texts[juce::StringArray::fromTokens (owner, " ", "").joinIntoString (" ").replace ("  ", " ") + " "
                  + line.trim().upToFirstOccurrenceOf (":", false, false)] =
                line.fromFirstOccurrenceOf (":", false, false).trim();
    }
    return texts;
}

// The same texts of a copied disc.
std::map<juce::String, juce::String> textsOf (const CDItem& disc)
{
    std::map<juce::String, juce::String> texts;
    const auto add = [&] (const juce::String& owner, const juce::String& title, const juce::String& performer)
    {
        for (const auto& [name, text] : { std::pair (juce::String ("TITLE"), title), { "PERFORMER", performer } })
            if (text.isNotEmpty())
                texts[owner + " " + name] = text;
    };
    add ("Disc", disc.title, disc.performer);
    for (const auto* item : disc.items)
        if (item->indexNumber == 1)
            add ("Track " + juce::String (item->trackNumber), item->title, item->performer);
    return texts;
}

class CopyJobTest : public ::testing::Test
{
protected:
    std::unique_ptr<DrivePicker> drive (const juce::File& sheet)
    {
        juce::String problem;
        auto picker = DrivePicker::named (DrivePicker::Purpose::copy, "image:" + sheet.getFullPathName(), problem);
        EXPECT_EQ (problem, "");
        if (picker != nullptr)
        {
            EXPECT_TRUE (picker->refresh().canStart);
        }
        return picker;
    }

    JobResult copy (DrivePicker& picker)
    {
        job.setDrive (*picker.getDevice(), picker.getSpeed());
        EXPECT_TRUE (job.start (&JobStarter::direct(), &ui));
        EXPECT_TRUE (job.waitUntilEnded (120000));
        return job.getResult();
    }

    TestHelpers::TempFolder images, target;
    ScriptedUserInteraction ui;
    CopyJob job { target.get(), "copied.wav" };
};

// A disc image copies headless into one WAV file holding the BIN's bytes, its rows, codes and
// CD-Text as other readers see them.
TEST_F (CopyJobTest, ADiscImageCopiesWholeWithItsCodesAndTexts)
{
    const auto sheet = CueImages::write (
        images.get(), "album",
        "CATALOG 4006381333931\nTITLE \"Album X\"\nPERFORMER \"Band Y\"\n" + file
            + track (1, "    TITLE \"One\"\n    PERFORMER \"Solo\"\n    ISRC DEAAA0000001\n" + index (1, 0))
            + track (2, "    TITLE \"Two\"\n" + index (0, 1000) + index (1, 1150)),
        3000, 4);
    auto picker = drive (sheet);
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (job.getQuitQuestion(), "A CD is being copied. Stop it and quit?");

    ASSERT_EQ (copy (*picker), JobResult::succeeded);
    ASSERT_TRUE (job.wasCopied());
    EXPECT_TRUE (job.getMessages().empty());

    // sox's reading of the WAV file is the BIN, byte for byte.
    const auto raw = target / "copied.raw";
    ASSERT_EQ (
        TestHelpers::runTool ({ "sox", job.getAudioFile().getFullPathName(), "-t", "raw", raw.getFullPathName() }), 0);
    juce::String differences;
    EXPECT_EQ (
        TestHelpers::runTool (
            { "cmp", raw.getFullPathName(), images.get().getChildFile ("album.bin").getFullPathName() }, &differences),
        0)
        << differences;

    CDItem disc;
    job.takeCopy (disc);
    const auto info = DiscImageTools::cdInfo (sheet);
    EXPECT_TRUE (info.contains ("Media Catalog Number (MCN): " + disc.mcn)) << info;
    EXPECT_EQ (textsOf (disc), cdInfoTexts (info)) << info;
    EXPECT_EQ (textsOf (disc).size(), 5u);
    for (const auto* row : disc.items)
        EXPECT_EQ (row->getFullPath(), job.getAudioFile().getFullPathName());
}

// Cancelled while it reads, the copy says so once and leaves no audio file; the job runs again.
TEST_F (CopyJobTest, CancelLeavesNothingAndTheJobRunsAgain)
{
    struct CancelWhileReading : Job::Watcher
    {
        void statusChanged (Job& j, const juce::String& status) override
        {
            if (status == "Reading audio...")
                j.cancel();
        }
        void progressChanged (Job&, double) override {}
    } canceller;

    const auto sheet = CueImages::write (images.get(), "long", file + track (1, index (1, 0)), 45000);
    auto picker = drive (sheet);
    ASSERT_NE (picker, nullptr);

    job.setWatcher (&canceller);
    EXPECT_EQ (copy (*picker), JobResult::cancelled);
    EXPECT_FALSE (job.wasCopied());
    ASSERT_EQ (job.getMessages().size(), 1u);
    EXPECT_EQ (job.getMessages()[0].title + ": " + job.getMessages()[0].text, "Ready!: User abort.");
    EXPECT_TRUE (target.get().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());

    job.setWatcher (nullptr);
    EXPECT_EQ (copy (*picker), JobResult::succeeded);
    EXPECT_TRUE (job.getAudioFile().existsAsFile());
}
} // namespace
