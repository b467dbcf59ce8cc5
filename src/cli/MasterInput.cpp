/*
 * Tells a project file from a DDP image folder, reads either into the public disc and state, and
 * then renumbers the disc. kindOf decides by extension for a file and by a DDPMS file for a
 * folder. open uses the same test, so any path that is not an image is handed to
 * ProjectFile::open, which is left to refuse it. imageFolder is cleared at every open and is set
 * only for an image or for a project of an image.
 */
#include "cli/MasterInput.h"

#include "editor/DiscNumbering.h"
#include "formats/DDPReader.h"
#include "formats/PQSheet.h"

MasterInput::Kind MasterInput::kindOf (const juce::File& path)
{
    // Only an existing file is a project, so a folder is never taken for one.
    if (path.existsAsFile() && path.hasFileExtension (ProjectFile::fileExtension))
        return Kind::project;
    if (path.isDirectory() && DDPReader::findInFolder (path, "DDPMS").existsAsFile())
        return Kind::ddpImage;
    return Kind::neither;
}

juce::String MasterInput::wrongKindText (const juce::File& path, bool projectAllowed, bool imageAllowed)
{
    const auto name = path.getFullPathName();
    if (projectAllowed && imageAllowed)
        return name + " is neither a project file (" + ProjectFile::fileExtension + ") nor a DDP image folder.";
    if (projectAllowed)
        return name + " is not a project file (" + ProjectFile::fileExtension + ").";
    return name + " is not a DDP image folder.";
}

bool MasterInput::open (const juce::File& path)
{
    // Cleared first, so that a failed or second open keeps no earlier folder.
    imageFolder = juce::File();
    if (kindOf (path) == Kind::ddpImage)
    {
        // A studio's image, read as it is: no key is needed for its plain control files.
        state = {};
        state.masterType = static_cast<int> (MasterType::ddpImage);
        if (! disc.importDDP (path, nullptr))
            return false;
        imageFolder = path;
    }
    else
    {
        if (! ProjectFile::open (path, disc, state))
            return false;

        // A project of a studio's image plays from the image, wherever it was found.
        if (state.masterType == static_cast<int> (MasterType::ddpImage))
            for (const auto* item : disc.items)
                if (item->fileName.isNotEmpty())
                {
                    // The first item with a file name decides the folder; the items after it are
                    // not looked at.
                    imageFolder = juce::File (item->folder);
                    break;
                }
    }

    // Both kinds are renumbered, so tracks carry the same numbers whichever was read.
    DiscNumbering::renumber (disc);
    return true;
}

juce::String MasterInput::getName() const { return PQSheet::masterNameOf (imageFolder, state.jobNumber); }

juce::String MasterInput::describeMasterType() const
{
    switch (static_cast<MasterType> (state.masterType))
    {
        case MasterType::audioCD:
            return "audio CD";
        case MasterType::ddpImage:
            return "DDP image";
        case MasterType::files:
            break;
    }
    // Files, and any stored value outside the three types, read as "audio files".
    return "audio files";
}
