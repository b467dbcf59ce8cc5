/*
 * Tests a Project without a screen, from its finished master to Edit Again, saving and reopening,
 * and a studio's DDP image. Finishing writes the master into a temporary folder whose image must
 * hold the source's samples. Edit Again, once agreed to, puts the source rows back and removes
 * that folder. A save through ProjectDocument reopens in a second project with the same client and
 * stage, and newProject empties it. Every test starts from the fixture's one-file disc. Messages
 * appear in ui's summaries even from calls that are not handed ui, and queued answers must be set
 * before the call that asks.
 */
#include "editor/ProjectDocument.h"
#include "formats/DDPCipher.h"

#include "support/DiscFixtures.h"
#include "support/HandMadeSet.h"
#include "support/ScriptedUserInteraction.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace DiscFixtures;

// A project of one source file, its master, its file and its studio image, without a screen.
class ProjectMasterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 588 * 300 is a whole number of 588-sample CD frames, so the image check below can demand
        // a frame-aligned match.
        source = makeWav (folder.get(), "a.wav", 588 * 300, 1);
        addFiles (project.getDiscToReplace(), { source });
        // The disc is filled through getDiscToReplace first, and only then does discReplaced hand
        // it to the project.
        project.discReplaced();
    }

    // Whether the image holds the source's samples as sox reads them, at a frame's start, and silence
    // besides.
    bool holdsTheSource (const juce::File& image)
    {
        // sox writes headerless signed 16-bit little-endian samples, the byte layout the image is
        // searched for; if sox fails, the EXPECT below reports it.
        const auto raw = folder.get().getChildFile ("a.raw");
        EXPECT_EQ (TestHelpers::runTool ({ "sox", source.getFullPathName(), "-t", "raw", "-e", "signed", "-b", "16",
                                           "-L", raw.getFullPathName() }),
                   0);
        juce::MemoryBlock samples, audio;
        raw.loadFileAsData (samples);
        image.loadFileAsData (audio);
        const auto* begin = static_cast<const char*> (audio.getData());
        const auto* end = begin + audio.getSize();
        const auto* first = static_cast<const char*> (samples.getData());
        // std::search returns end when the whole sample block is nowhere in the image.
        const auto* found = std::search (begin, end, first, first + samples.getSize());
        const auto silent = [] (const char* from, const char* to)
        { return std::all_of (from, to, [] (char byte) { return byte == 0; }); };
        // A CD frame is 588 stereo 16-bit samples, or 2352 bytes, so a match at byte 352800 (150
        // frames) passes and one at 352801 fails; every byte before and after the match must be
        // zero.
        return found != end && (found - begin) % 2352 == 0 && silent (begin, found)
               && silent (found + samples.getSize(), end);
    }

    // Members are built in declaration order and destroyed in reverse, so the project goes before
    // the temporary folder it uses.
    TestHelpers::TempFolder folder;
    ScriptedUserInteraction ui;
    Project project;
    juce::File source;
};
} // namespace

// Finishing writes the master into a temporary folder and the table plays it; Edit Again puts the
// sources back and the master goes.
TEST_F (ProjectMasterTest, FinishPlaysTheMasterMadeAndEditAgainBringsBackTheSources)
{
    // On failure the streamed summaries show why finishing was refused.
    ASSERT_TRUE (project.finishProject (ui)) << ui.getSummaries().joinIntoString ("\n");
    const auto master = project.getMaster().getExportFolder();
    ASSERT_TRUE (master.isAChildOf (Project::getTemporaryFolder()));
    EXPECT_TRUE (holdsTheSource (master.getChildFile ("IMAGE.DAT")));
    // After finishing, the last row plays from the master folder rather than from the source.
    EXPECT_EQ (project.getDisc().items.getLast()->folder, master.getFullPathName());
    EXPECT_EQ (project.getMaster().fileSetFolder(), master);
    ASSERT_NE (project.getMaster().getDiscAsMade(), nullptr);
    EXPECT_EQ (project.getStage(), ProjectStage::finished);

    ASSERT_TRUE (project.recordTestCd());
    // Edit Again asks a question first, so a yes is queued before the call.
    ui.answerOkCancel (true);
    ASSERT_TRUE (project.editAgain (ui));
    EXPECT_EQ (project.getDisc().items[0]->folder, source.getParentDirectory().getFullPathName());
    EXPECT_EQ (project.getDisc().items[0]->fileName, "a.wav");
    EXPECT_FALSE (master.exists());
    EXPECT_EQ (project.getMaster().getExportFolder(), juce::File());
    // Edit Again leaves no undo history behind.
    EXPECT_FALSE (project.canUndo());
}

// A project saved with its client and stage opens as it was in another project; replacing changed
// work asks first, and a new project keeps nothing of the old one.
TEST_F (ProjectMasterTest, SavedProjectOpensWithItsClientAndStageAndANewOneStartsEmpty)
{
    ProjectDocument document (project);
    // The client and the finished-then-test-CD stage are what the reopened project must show.
    project.setClient ({ "AB12345", 2, "someone@example.com" });
    project.recordFinished();
    ASSERT_TRUE (project.recordTestCd());
    document.changed();

    const auto file = folder.get().getChildFile ("Album" + ProjectFile::fileExtension);
    // The save asks for a file, and this queued answer gives it; the name "Album" also drives the
    // window title checked below.
    ui.answerFiles ({ file });
    ASSERT_TRUE (document.save());
    EXPECT_EQ (document.getWindowTitle ("Tavlo"), "Tavlo - Album");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The stage is stored as the MASTER element's stage attribute, with testcd for a burned test
    // CD.
    EXPECT_EQ (xml->getChildByName ("MASTER")->getStringAttribute ("stage"), "testcd");

    // A separate project and document, so everything checked next can only come from the file.
    Project reopened;
    ProjectDocument other (reopened);
    ASSERT_TRUE (other.open (file));
    EXPECT_EQ (reopened.getClient().jobNumber, "AB12345");
    EXPECT_EQ (reopened.getClient().serverNumber, 2);
    EXPECT_EQ (reopened.getStage(), ProjectStage::testCdBurned);
    EXPECT_TRUE (reopened.isLocked());
    ASSERT_EQ (reopened.getDisc().items.size(), 1);
    EXPECT_EQ (reopened.getDisc().items[0]->fileName, "a.wav");
    EXPECT_FALSE (other.hasChanged());
    EXPECT_EQ (other.getWindowTitle ("Tavlo"), "Tavlo - Album");

    ui.clear();
    // After ui.clear the Edit Again question is the first summary, which is why the save question
    // is read at index 1.
    ui.answerOkCancel (true);
    ASSERT_TRUE (reopened.editAgain (ui));
    // Marking the document changed makes newProject ask about saving, and answerAlert (2) then
    // picks "Don't Save".
    other.changed();
    ui.answerAlert (2); // "Don't Save"
    other.newProject();
    EXPECT_EQ (ui.getSummaries()[1], "Save Changes: Do you want to save the changes to the project \"Album\"?\n\n"
                                     "Your changes will be lost if you don't save them.");
    EXPECT_TRUE (reopened.getDisc().items.isEmpty());
    EXPECT_TRUE (reopened.getClient().jobNumber.isEmpty());
    EXPECT_EQ (reopened.getStage(), ProjectStage::editing);
    EXPECT_EQ (other.getWindowTitle ("Tavlo"), "Tavlo");
}

// A studio's image opens verified and locked; it is its own master (no export), and it stays the
// project's only until another project replaces it.
TEST_F (ProjectMasterTest, StudioImageOpensVerifiedAndLockedAndGoesWithItsProject)
{
    const auto studioFolder = folder.get().getChildFile ("studio");
    auto key = DDPCipher::makeRunCipher();
    HandMadeSet studio (studioFolder, *key);
    studio.plainControlFiles = true;
    // The set has an MCN, a 900-frame image and PQ records for the pregap at 0, track 1 at 150
    // with an ISRC, and the lead-out at 900.
    studio.id ("DDP 2.00", "4006381333931")
        .image ("IMAGE.DAT", 900)
        .pqRecord ("00", "00", mmssff (0))
        .pqRecord ("01", "01", mmssff (150), "DEA120000001")
        .pqRecord ("AA", "01", mmssff (900))
        .write();
    // Without a checksum file there would be nothing to verify, and the summary at 368 lists each
    // file as OK.
    studio.md5sumFile ("checksum.md5", HandMadeSet::Md5Style::binary);

    Project studioProject (MasterType::ddpImage);
    ASSERT_TRUE (studioProject.openStudioMaster (studioFolder));
    EXPECT_EQ (ui.getSummaries().strings.getLast(),
               "Checksums verified: Every file of the DDP image matches its checksum.\n\n"
               "DDPID: OK\nDDPMS: OK\nIMAGE.DAT: OK\nPQDESCR: OK");
    EXPECT_EQ (studioProject.getDisc().mcn, "4006381333931");
    EXPECT_EQ (studioProject.getDisc().items.getLast()->isrc, "DEA120000001");
    EXPECT_FALSE (studioProject.isAllowed (ProjectOperation::editDisc));
    EXPECT_TRUE (studioProject.mayDeliverMaster());
    // Finishing a studio image exports nothing: the export folder stays empty and the file set is
    // the studio's own folder.
    EXPECT_TRUE (studioProject.finishProject (ui));
    EXPECT_EQ (studioProject.getMaster().getExportFolder(), juce::File());
    EXPECT_EQ (studioProject.getMaster().fileSetFolder(), studioFolder);

    studioProject.setMasterType (MasterType::files);
    // The master type changes first, then newProject closes the studio master so it no longer
    // serves as the file set.
    studioProject.newProject();
    EXPECT_FALSE (studioProject.getStudioMaster().isOpen());
    EXPECT_EQ (studioProject.getMaster().fileSetFolder(), juce::File());
}
