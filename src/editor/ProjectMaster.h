#pragma once

#include "app/UserInteraction.h"
#include "disc/CDItem.h"

#include <juce_cryptography/juce_cryptography.h>

class Project;

// The master made from a project: the DDP image that finishing exports into a temporary folder
// (its control files enciphered with the run's cipher), the disc as it was made from its sources,
// and the reading of an image into the project's table. The temporary folder goes with the
// project.
class ProjectMaster
{
public:
    explicit ProjectMaster (Project& owner);
    ~ProjectMaster();

    // The run's own cipher, which the exported control files are kept in.
    const juce::BlowFish& getCipher() const { return *cipher; }

    // The folder of the master exported last; none before.
    const juce::File& getExportFolder() const { return exportFolder; }
    bool hasExport() const { return exportFolder.isDirectory(); }

    // The disc as made from its sources when the table shows the master exported from it and has
    // not been edited since; else nothing. The exported master lives in a temporary folder, so
    // this is what a project keeps.
    const CDItem* getDiscAsMade() const { return discAsMade.get(); }

    // Checks the disc, exports it into a new temporary folder and puts the master read back from
    // there in the table; false after a message, the table and the previous master as they were.
    bool finish (UserInteraction& ui);

    // Writes the disc as a DDP image into folder.
    bool exportDDP (const juce::File& folder);
    // Reads the DDP image in folder as the project's new disc.
    bool importDDP (const juce::File& folder);

    // The DDP image the disc plays from (the studio's, or the one finished from the project); none
    // while the disc plays its source files.
    juce::File fileSetFolder() const;

    // The master exported before belongs to a disc being replaced: it goes.
    void discard();
    // After "Edit Again": the disc as made from its sources again, and the master made from it goes.
    void restoreSources();
    // The disc was edited: it is no longer the disc as made.
    void discEdited() { discAsMade.reset(); }

private:
    bool makeFolder (UserInteraction& ui, juce::File& folder) const;

    Project& project;
    std::unique_ptr<juce::BlowFish> cipher;
    juce::File exportFolder;
    std::unique_ptr<CDItem> discAsMade;

    JUCE_DECLARE_NON_COPYABLE (ProjectMaster)
};
