#include "formats/ProjectFile.h"

#include "support/MainScreenFixture.h"

namespace
{
using DiscFixtures::md5sum;

// File > Export Approval Page... and File > Record Approval... on the main screen.
class ClientApproval : public MainScreenFixture
{
protected:
    void run (MainCommands::CommandIDs command)
    {
        screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (command));
    }

    // An approval text as the page composes it, with the checksums that md5sum gives of the master
    // and one changed digit when asked.
    juce::File approvalText (bool changeADigit = false)
    {
        const auto master = screen->getProject().getMaster().getExportFolder();
        auto image = md5sum (master.getChildFile ("IMAGE.DAT"));
        if (changeADigit)
            image = image.replaceSection (0, 1, image[0] == '7' ? "8" : "7");
        const auto text = "MASTER APPROVAL\n\nJob: " + screen->getProject().getClient().jobNumber + "\nMaster: Job "
                          + screen->getProject().getClient().jobNumber + "\nDisc: (no title)\n\n"
                          + "Audio image MD5 (IMAGE.DAT): " + image + "\nChecksum file MD5 (MD5-Checksum.md5): "
                          + md5sum (master.getChildFile ("MD5-Checksum.md5"))
                          + "\n\nApproved by: Jane Doe\nDate: 2026-12-13 18:02 (UTC+01:00)\nRemarks:\nLovely.\nGo.";
        const auto file = folder / (changeADigit ? "changed.txt" : "approval.txt");
        file.replaceWithText (text);
        return file;
    }

    void record (const juce::File& text)
    {
        ui.answerAlert (2); // "Open File..."
        ui.answerFiles ({ text });
        run (MainCommands::recordApprovalCommand);
    }
};

TEST_F (ClientApproval, ThePageIsWrittenForTheFinishedMasterAndItsApprovalIsKeptShownAndChecked)
{
    open();
    loadFiles (makeFiles ({ 400, 300 }));
    const auto job = screen->getProject().getClient().jobNumber;
    const auto out = folder / "out";
    out.createDirectory();

    // The master is finished first, then the page and its .zip are written.
    ui.clear();
    ui.answerFiles ({ out });
    ui.answerAlert (2); // "Folder and .zip"
    run (MainCommands::exportApprovalPageCommand);
    const auto page = out.getChildFile ("Approval Job " + job);
    ASSERT_TRUE (screen->getProject().getMaster().getExportFolder().isDirectory());
    EXPECT_EQ (ui.getSummaries().strings.getLast(),
               "Export finished: The approval page was written to " + page.getFullPathName() + " and packed into "
                   + page.getFileName()
                   + ".zip.\n\nSend it to the client: opened in any browser, it plays the master and composes the "
                     "approval text to send back.");
    for (const auto* name : { "index.html", "master.flac", "levels.png" })
        EXPECT_TRUE (page.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (out.getChildFile (page.getFileName() + ".zip").existsAsFile());

    // Without an approval the master may still go out, after a reminder.
    ui.clear();
    ui.answerOkCancel (false);
    EXPECT_FALSE (screen->getApproval().confirmDelivery());
    EXPECT_EQ (ui.getSummaries(),
               juce::StringArray (
                   "No Approval: The client has not approved this master: no approval of it was recorded.\n\nYou can "
                   "send the client the approval page (File > Export Approval Page...) and record the approval (File > "
                   "Record Approval...) before the master goes to the plant."));

    // A text whose checksum lost a digit is refused and records nothing.
    ui.clear();
    record (approvalText (true));
    ASSERT_EQ (ui.getSummaries().size(), 3); // the choice of source, the file, then the refusal
    EXPECT_TRUE (ui.getSummaries()[2].startsWith ("Approval Not Recorded: This approval is for another master: job "
                                                  + job + ", \"(no title)\", master Job " + job
                                                  + ".\n\nIt approves the audio image with the MD5 "))
        << ui.getSummaries()[2];
    EXPECT_FALSE (screen->getProject().getApproval().has_value());

    // The client's own text is recorded, shown on the PQ sheet and kept in the project.
    ui.clear();
    record (approvalText());
    EXPECT_EQ (ui.getSummaries()[2], "Approval Recorded: The approval of Jane Doe (2026-12-13 18:02 (UTC+01:00)) "
                                     "was recorded for this master. The PQ sheet shows it.");
    EXPECT_EQ (
        screen->getExports().makePQSheet().approval,
        juce::StringArray ({ "Approved by Jane Doe on 2026-12-13 18:02 (UTC+01:00).", "Remarks: Lovely.", "Go." }));
    ui.clear();
    EXPECT_TRUE (screen->getApproval().confirmDelivery());
    EXPECT_TRUE (ui.getSummaries().isEmpty());

    const auto project = folder / "approved.tavlo";
    ui.answerFiles ({ project });
    ASSERT_TRUE (screen->getDocument().saveAs());
    CDItem scratch;
    ProjectState state;
    std::vector<ProjectSource> sources;
    ASSERT_TRUE (ProjectFile::read (project, scratch, state, sources));
    ASSERT_TRUE (state.approval.has_value());
    EXPECT_EQ (state.approval->approver, "Jane Doe");
    EXPECT_EQ (state.approval->remarks, "Lovely.\nGo.");
    EXPECT_EQ (state.approval->audioImageDigest,
               md5sum (screen->getProject().getMaster().getExportFolder().getChildFile ("IMAGE.DAT")));

    // A change makes another master: the reminder says the approval is for another one.
    ui.clear();
    screen->getProject().getDiscToReplace().mcn = "0724384960650";
    ASSERT_TRUE (screen->getProject().finishProject());
    ui.answerOkCancel (true);
    EXPECT_TRUE (screen->getApproval().confirmDelivery());
    EXPECT_TRUE (ui.getSummaries().strings.getLast().startsWith (
        "No Approval: The approval of Jane Doe (2026-12-13 18:02 (UTC+01:00)) is for another master: the master has "
        "changed since the client approved it."));
    EXPECT_TRUE (screen->getExports().makePQSheet().approval.isEmpty());
}
} // namespace
