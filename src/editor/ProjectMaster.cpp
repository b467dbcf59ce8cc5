/*
 * Keeps the finished DDP master of a Project: finish checks the disc, makes a uniquely named
 * folder in the temporary folder, exports the disc there with the run's cipher and reads it
 * straight back so the table plays the image. discAsMade holds the disc built from the sources, so
 * a failed finish can show it again and restoreSources can return to it; discard, also run by the
 * destructor, deletes the export folder.
 */
#include "editor/ProjectMaster.h"

#include "editor/Project.h"
#include "formats/DDPCipher.h"

ProjectMaster::ProjectMaster (Project& owner) : project (owner), cipher (DDPCipher::makeRunCipher()) {}

ProjectMaster::~ProjectMaster() { discard(); }

void ProjectMaster::discard()
{
    if (exportFolder.isDirectory())
        exportFolder.deleteRecursively();
    exportFolder = juce::File();
    discAsMade.reset();
}

bool ProjectMaster::exportDDP (const juce::File& folder)
{
    auto& disc = project.disc;
    return disc.exportDDP (folder.getFullPathName(), disc.hasCDText(), cipher.get(), project);
}

bool ProjectMaster::importDDP (const juce::File& folder)
{
    // The table is cleared before reading; a failed read resets the disc, and the project is told
    // of the whole disc either way.
    project.clearDisc();
    auto& disc = project.disc;
    const auto read = disc.importDDP (folder, cipher.get());
    if (! read)
        disc.reset();

    project.tell (wholeDisc);
    return read;
}

bool ProjectMaster::makeFolder (UserInteraction& ui, juce::File& folder) const
{
    const auto temporary = Project::getTemporaryFolder();
    const auto& disc = project.disc;

    // Room for the audio and data images and the small files, estimated from the disc's length.
    juce::int64 needed = (juce::int64) disc.discEnd->startTime.getTimeInFrames() * 2352 + (1 << 20);
    for (const auto* item : disc.dataItems)
        needed += (juce::int64) item->duration.getTimeInFrames() * 2048;

    if (temporary.getBytesFreeOnVolume() < needed)
    {
        ui.showError ("There is not enough free space in " + temporary.getFullPathName()
                      + " to write the master: " + juce::String (needed / (1 << 20) + 1) + " MB are needed.");
        return false;
    }

    folder = temporary.getChildFile (DDPCipher::makeRandomToken());
    // A random name that already exists is drawn again after a 2 ms pause until a free one is
    // found.
    while (folder.exists())
    {
        juce::Thread::sleep (2);
        folder = temporary.getChildFile (DDPCipher::makeRandomToken());
    }

    if (! folder.createDirectory())
    {
        ui.showError ("The folder " + folder.getFullPathName() + " for the master could not be created.");
        return false;
    }
    return true;
}

bool ProjectMaster::finish (UserInteraction& ui)
{
    // A locked project sends the master made before (a studio's image is its own); one reopened in
    // a later run has none yet and is exported again, unchanged as it is locked.
    if (project.isLocked() && (exportFolder.isDirectory() || project.getStudioMaster().isOpen()))
        return true;

    if (project.checkDisc (ui) == 0)
        return false;

    juce::File folder;
    if (! makeFolder (ui, folder))
        return false;

    const auto previous = exportFolder;
    exportFolder = folder;

    auto& disc = project.disc;
    // An existing disc as made is taken over, so finishing again while the table shows a read-back
    // image still refers to the original sources; otherwise the current disc is copied.
    auto madeFrom = std::move (discAsMade);
    if (madeFrom == nullptr)
    {
        madeFrom = std::make_unique<CDItem>();
        madeFrom->copyContentsFrom (disc);
    }

    if (! exportDDP (exportFolder) || ! importDDP (exportFolder))
    {
        // A master that failed is no master, and the table stays as the user made it.
        exportFolder.deleteRecursively();
        exportFolder = previous;
        // importDDP clears the table before reading, so an empty table means the disc was lost
        // there and the copy of the sources is shown again.
        if (disc.items.isEmpty() && ! madeFrom->items.isEmpty())
            project.showDisc (*madeFrom);
        return false;
    }

    disc.showSourcesOf (*madeFrom);
    project.tell (wholeDisc);
    discAsMade = std::move (madeFrom);

    // The previous master is deleted only after the new one was read back, so it survives any
    // failure above.
    if (previous != juce::File() && previous.isDirectory())
        previous.deleteRecursively();
    project.discardScratchAudio();
    project.recordFinished();
    return true;
}

juce::File ProjectMaster::fileSetFolder() const
{
    const auto& studio = project.getStudioMaster();
    if (studio.isOpen())
        return studio.getFolder();

    const auto& items = project.disc.items;
    const auto playsExport =
        exportFolder != juce::File() && ! items.isEmpty() && juce::File (items.getFirst()->folder) == exportFolder;
    return playsExport ? exportFolder : juce::File();
}

void ProjectMaster::restoreSources()
{
    if (discAsMade != nullptr)
    {
        const auto made = std::move (discAsMade);
        project.showDisc (*made);
    }
    discard();
    project.discReplaced();
}
