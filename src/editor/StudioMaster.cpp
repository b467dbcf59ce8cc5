/*
 * Lets a project use a studio's DDP image folder as its master. open imports the image into the
 * project's master, then verifies the checksums and keeps the report in checked. The report stays
 * until another folder is opened, resumed or closed. mayDeliver reuses that report, or verifies
 * again when none is held, before the image is delivered.
 */
#include "editor/StudioMaster.h"

#include "editor/Project.h"

StudioMaster::StudioMaster (Project& owner) : project (owner) {}

bool StudioMaster::choose()
{
    FileChooserRequest request;
    request.title = "Choose the folder of the DDP image...";
    const auto chosen = UserInteraction::current().chooseFolder (request);
    // A cancelled chooser gives a default File, which counts as nothing chosen and is never
    // opened.
    return chosen != juce::File() && open (chosen);
}

bool StudioMaster::open (const juce::File& imageFolder)
{
    // Cleared before any check, so a folder that fails to open leaves no image open.
    folder = juce::File();
    checked.reset();

    if (! imageFolder.isDirectory())
    {
        UserInteraction::current().showError ("Folder not found: " + imageFolder.getFullPathName() + ".");
        return false;
    }

    if (! project.getMaster().importDDP (imageFolder))
        return false;

    folder = imageFolder;
    verify();
    return true;
}

void StudioMaster::resume (const juce::File& imageFolder)
{
    folder = imageFolder;
    checked.reset();
}

bool StudioMaster::verify()
{
    checked = DDPChecksums::verify (folder, &project.getMaster().getCipher(), project);
    if (checked.has_value())
        report (*checked);
    return checked.has_value();
}

void StudioMaster::report (const DDPChecksums::Report& result)
{
    const auto verdict = result.verdict();
    const auto details = result.hasChecksums() ? "\n\n" + result.describe() : juce::String();
    UserInteraction::current().showMessage (verdict.icon, verdict.title, verdict.text + details, "OK");
}

bool StudioMaster::mayDeliver()
{
    if (! isOpen())
        return false;

    // checked is empty after resume or after a verification that gave no report, so verification
    // runs here first.
    if (! checked.has_value() && ! verify())
        return false;

    // A report without any checksums lets the image through.
    if (checked->hasChecksums() && ! checked->allMatch())
    {
        UserInteraction::current().showError (DDPChecksums::mismatchText + "\n\n" + checked->describe());
        return false;
    }
    return true;
}

std::optional<DeliverySet> StudioMaster::deliverySet (const juce::File& scratchFolder)
{
    return DeliverySet::ofStudioImage (folder, scratchFolder);
}
