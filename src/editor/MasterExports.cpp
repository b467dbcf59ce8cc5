#include "editor/MasterExports.h"

#include "editor/MasterApproval.h"
#include "editor/MasterPreflight.h"
#include "editor/PQSheetView.h"
#include "editor/PreflightWindow.h"
#include "editor/Project.h"
#include "formats/CueWavExport.h"
#include "playback/PreviewController.h"

MasterExports::MasterExports (Project& projectShown, MasterPreflight& preflightShown, PreflightWindow& window,
                              PreviewController& previewStopped, const MasterApproval& approvalShown,
                              juce::Component& over)
    : project (projectShown), preflight (preflightShown), preflightWindow (window), preview (previewStopped),
      approval (approvalShown), screen (over)
{
}

bool MasterExports::hasMaster() const { return ! project.getDisc().items.isEmpty(); }

void MasterExports::exportCueWav()
{
    auto& ui = UserInteraction::current();
    if (! hasMaster())
        return;

    preview.stopForStep();
    FileChooserRequest request;
    request.title = "Choose the folder for the CUE sheet and the WAV files...";
    const auto folder = ui.chooseFolder (request);
    if (folder == juce::File())
        return;

    // The export only reads the disc, though its reader asks for it whole.
    if (CueWavExport (project.getDiscToReplace(), folder).run (project))
        ui.showMessage (MessageIcon::information, "Export finished",
                        "The CUE sheet and the WAV files were written to " + folder.getFullPathName() + ".", "OK");
}

void MasterExports::showPQSheet()
{
    if (! hasMaster())
        return;

    preview.stopForStep();
    // The sheet's preflight page holds the figures of the audio.
    if (! preflightWindow.waitForFigures())
        return;

    PQSheetView view (makePQSheet());
    UserInteraction::current().runDialog ({ "PQ Sheet", &view, juce::Colour (0xfff0f0f0), true, true, &screen });
}

PQSheet MasterExports::makePQSheet() const
{
    const auto setFolder = project.getMaster().fileSetFolder();
    const auto& studio = project.getStudioMaster();
    const auto name =
        PQSheet::masterNameOf (studio.isOpen() ? studio.getFolder() : juce::File(), project.getClient().jobNumber);

    auto sheet = PQSheet::of (
        project.getDisc(),
        setFolder == juce::File() ? std::vector<DDPChecksums::Line>() : PQSheet::checksumsOf (setFolder), name);
    sheet.setPreflight (preflight.makeReport().toText ("Preflight of " + name));
    if (const auto approved = approval.approvalOf (setFolder))
        sheet.approval = MasterApproval::describe (*approved);
    return sheet;
}
