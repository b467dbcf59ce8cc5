#include "editor/StudioMaster.h"

#include "editor/MainComponent.h"
#include "formats/DDPCipher.h"
#include "formats/DDPReader.h"
#include "formats/DDPRecords.h"

StudioMaster::StudioMaster (MainComponent& mainScreen) : screen (mainScreen) {}

bool StudioMaster::choose()
{
    FileChooserRequest request;
    request.title = "Choose the folder of the DDP image...";
    const auto chosen = UserInteraction::current().chooseFolder (request);
    return chosen != juce::File() && open (chosen);
}

bool StudioMaster::open (const juce::File& imageFolder)
{
    folder = juce::File();
    checked.reset();

    if (! imageFolder.isDirectory())
    {
        UserInteraction::current().showError ("Folder not found: " + imageFolder.getFullPathName() + ".");
        return false;
    }

    if (! screen.importDDP (imageFolder))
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
    checked = DDPChecksums::verify (folder, &screen.getCipher());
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

    if (! checked.has_value() && ! verify())
        return false;

    if (checked->hasChecksums() && ! checked->allMatch())
    {
        UserInteraction::current().showError (DDPChecksums::mismatchText + "\n\n" + checked->describe());
        return false;
    }
    return true;
}

std::optional<DeliverySet> StudioMaster::deliverySet (const juce::File& scratchFolder)
{
    auto checksumFiles = DDPChecksums::findChecksumFiles (folder);
    if (checksumFiles.isEmpty())
    {
        const auto ours = scratchFolder.getChildFile (DDPRecords::checksumFileName);
        if (! DDPChecksums::writeChecksumFile (folder, ours))
        {
            UserInteraction::current().showError ("The checksum file " + ours.getFullPathName()
                                                  + " could not be written.");
            return std::nullopt;
        }
        checksumFiles.add (ours);
        UserInteraction::current().showMessage (
            MessageIcon::information, "Checksum file added",
            "The DDP image has no checksum file: MD5-Checksum.md5 of this program is delivered with it.", "OK");
    }

    DeliverySet set;
    set.folder = folder;
    for (const auto& file : DDPReader::setFilesOf (folder))
        if (! checksumFiles.contains (file))
            set.files.push_back ({ file, file.getSize(), false });

    // The set looks complete on the server only once its checksums have arrived.
    std::stable_sort (set.files.begin(), set.files.end(),
                      [] (const auto& a, const auto& b) { return a.size > b.size; });
    for (const auto& file : checksumFiles)
        set.files.push_back ({ file, file.getSize(), false });
    return set;
}

bool StudioMaster::deliver()
{
    const auto scratch = MainComponent::getTemporaryFolder().getChildFile (DDPCipher::makeRandomToken());
    const auto set = scratch.createDirectory().wasOk() ? deliverySet (scratch) : std::nullopt;
    const auto delivered = set.has_value() && screen.deliverFileSet (*set);
    scratch.deleteRecursively();
    return delivered;
}
