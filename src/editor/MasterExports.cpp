#include "editor/MasterExports.h"

#include "editor/MainComponent.h"
#include "editor/PQSheetView.h"
#include "formats/CueWavExport.h"

MasterExports::MasterExports (MainComponent& mainScreen) : screen (mainScreen) {}

bool MasterExports::hasMaster() const { return ! screen.getDisc().items.isEmpty(); }

void MasterExports::exportCueWav()
{
    auto& ui = UserInteraction::current();
    if (! hasMaster())
        return;

    screen.getPreview().stopForStep();
    FileChooserRequest request;
    request.title = "Choose the folder for the CUE sheet and the WAV files...";
    const auto folder = ui.chooseFolder (request);
    if (folder == juce::File())
        return;

    // The export only reads the disc, though its reader asks for it whole.
    if (CueWavExport (screen.getProject().getDiscToReplace(), folder).run())
        ui.showMessage (MessageIcon::information, "Export finished",
                        "The CUE sheet and the WAV files were written to " + folder.getFullPathName() + ".", "OK");
}

void MasterExports::showPQSheet()
{
    if (! hasMaster())
        return;

    screen.getPreview().stopForStep();
    // The sheet's preflight page holds the figures of the audio.
    if (! screen.getPreflightWindow().waitForFigures())
        return;

    PQSheetView view (makePQSheet());
    UserInteraction::current().runDialog ({ "PQ Sheet", &view, juce::Colour (0xfff0f0f0), true, true, &screen });
}

PQSheet MasterExports::makePQSheet() const
{
    const auto setFolder = fileSetFolder();
    const auto& studio = screen.getStudioMaster();
    const auto name = PQSheet::masterNameOf (studio.isOpen() ? studio.getFolder() : juce::File(),
                                             screen.getClientDetails().jobNumber);

    auto sheet = PQSheet::of (
        screen.getDisc(),
        setFolder == juce::File() ? std::vector<DDPChecksums::Line>() : PQSheet::checksumsOf (setFolder), name);
    sheet.setPreflight (screen.getPreflight().makeReport().toText ("Preflight of " + name));
    if (const auto approval = screen.getApproval().approvalOf (setFolder))
        sheet.approval = MasterApproval::describe (*approval);
    return sheet;
}

juce::File MasterExports::fileSetFolder() const
{
    auto& studio = screen.getStudioMaster();
    if (studio.isOpen())
        return studio.getFolder();

    const auto& exported = screen.getExportFolder();
    const auto& items = screen.getDisc().items;
    const auto playsExport =
        exported != juce::File() && ! items.isEmpty() && juce::File (items.getFirst()->folder) == exported;
    return playsExport ? exported : juce::File();
}
