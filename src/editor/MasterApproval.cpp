#include "editor/MasterApproval.h"

#include "editor/Project.h"
#include "editor/ProjectDocument.h"
#include "formats/ApprovalPageExport.h"
#include "playback/PreviewController.h"

namespace
{
enum AlertResults
{
    cancelled = 0,
    first = 1,
    second = 2
};

juce::String masterNameOf (const Project& project, const juce::File& setFolder)
{
    return ApprovalPage::masterNameOf (project.getStudioMaster().isOpen() ? setFolder : juce::File(),
                                       project.getClient().jobNumber, project.getDisc().title);
}
} // namespace

MasterApproval::MasterApproval (Project& projectApproved, PreviewController& previewStopped,
                                ProjectDocument& projectDocument)
    : project (projectApproved), preview (previewStopped), document (projectDocument)
{
}

bool MasterApproval::hasMaster() const { return ! project.getDisc().items.isEmpty(); }

juce::File MasterApproval::finishedMaster()
{
    preview.stopForStep();
    const auto folder = project.getMaster().fileSetFolder();
    if (folder != juce::File() || ! project.finishProject())
        return folder;
    return project.getMaster().fileSetFolder();
}

std::optional<MasterChecksums> MasterApproval::checksumsOf (const juce::File& setFolder) const
{
    return ApprovalPage::checksumsOf (setFolder, project.getDisc());
}

std::optional<MasterApproval::Finished> MasterApproval::finishedWithChecksums()
{
    if (! hasMaster())
        return std::nullopt;
    const auto master = finishedMaster();
    if (master == juce::File())
        return std::nullopt;
    const auto sums = checksumsOf (master);
    return sums.has_value() ? std::optional<Finished> ({ master, *sums }) : std::nullopt;
}

void MasterApproval::exportPage()
{
    auto& ui = UserInteraction::current();
    const auto finished = finishedWithChecksums();
    if (! finished.has_value())
        return;
    const auto& [master, sums] = *finished;

    FileChooserRequest request;
    request.title = "Choose the folder for the approval page...";
    const auto parent = ui.chooseFolder (request);
    if (parent == juce::File())
        return;

    const auto name = juce::File::createLegalFileName ("Approval " + masterNameOf (project, master));
    AlertRequest packing;
    packing.icon = MessageIcon::question;
    packing.title = "Export Approval Page";
    packing.message = "The page, the master's audio and its overview go into the folder \"" + name + "\" in "
                      + parent.getFullPathName() + ".\n\nPack them into one .zip file as well, to send as one file?";
    packing.buttons = { { "Folder Only", first }, { "Folder and .zip", second }, { "Cancel", cancelled } };
    const auto choice = ui.runAlert (packing).result;
    if (choice == cancelled)
        return;

    const auto target = parent.getChildFile (name);
    ApprovalPageExport job (ApprovalPage::describe (project.getDisc(), sums, project.getClient().jobNumber,
                                                    masterNameOf (project, master), nullptr),
                            master, target, choice == second);
    if (! job.run (project))
        return;

    ui.showMessage (MessageIcon::information, "Export finished",
                    "The approval page was written to " + target.getFullPathName()
                        + (choice == second ? " and packed into " + job.zipFile().getFileName() : juce::String())
                        + ".\n\nSend it to the client: opened in any browser, it plays the master and composes the "
                          "approval text to send back.",
                    "OK");
}

juce::String MasterApproval::readText()
{
    auto& ui = UserInteraction::current();
    AlertRequest source;
    source.icon = MessageIcon::question;
    source.title = "Record Approval";
    source.message = "Copy the approval text the client sent you and choose \"Paste\", or open it from a file.";
    source.buttons = { { "Paste", first }, { "Open File...", second }, { "Cancel", cancelled } };
    const auto choice = ui.runAlert (source).result;
    if (choice == first)
        return juce::SystemClipboard::getTextFromClipboard();
    if (choice != second)
        return {};

    FileChooserRequest request;
    request.title = "Open the approval text...";
    request.patterns = "*.txt;*.eml;*";
    const auto files = ui.chooseFilesToOpen (request);
    return files.isEmpty() ? juce::String() : files.getFirst().loadFileAsString();
}

void MasterApproval::record()
{
    auto& ui = UserInteraction::current();
    const auto finished = finishedWithChecksums();
    if (! finished.has_value())
        return;

    const auto text = readText();
    if (text.trim().isEmpty())
        return;

    const auto verdict = checkApproval (text, finished->checksums);
    if (! verdict.approval.has_value())
    {
        ui.showMessage (MessageIcon::warning, "Approval Not Recorded", verdict.problem, "OK");
        return;
    }

    const auto& approval = *verdict.approval;
    project.setApproval (approval);
    document.changed();
    ui.showMessage (MessageIcon::information, "Approval Recorded",
                    "The approval of " + approval.approver + " (" + approval.date
                        + ") was recorded for this master. The PQ sheet shows it.",
                    "OK");
}

std::optional<ClientApproval> MasterApproval::approvalOf (const juce::File& setFolder) const
{
    const auto& recorded = project.getApproval();
    if (! recorded.has_value() || setFolder == juce::File())
        return std::nullopt;
    const auto sums = MasterChecksums::of (setFolder, ApprovalPage::audioImageOf (project.getDisc()));
    return sums.has_value() && recorded->approves (*sums) ? recorded : std::nullopt;
}

bool MasterApproval::confirmDelivery()
{
    const auto master = project.getMaster().fileSetFolder();
    if (approvalOf (master).has_value())
        return true;

    return confirmUnapprovedDelivery (project.getApproval(), UserInteraction::current());
}

juce::StringArray MasterApproval::describe (const ClientApproval& approval)
{
    juce::StringArray lines { "Approved by " + approval.approver + " on " + approval.date + "." };
    for (const auto& line : juce::StringArray::fromLines (approval.remarks))
        lines.add ((lines.size() == 1 ? "Remarks: " : "") + line);
    return lines;
}
