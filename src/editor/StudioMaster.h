#pragma once

#include "app/UserInteraction.h"
#include "formats/DDPChecksums.h"
#include "upload/DeliverySet.h"

#include <juce_core/juce_core.h>

class Project;

// A DDP image from a mastering studio as the master: read into the table, its checksums verified,
// proofed read-only, and delivered as the studio made it. The image folder is never written to.
class StudioMaster
{
public:
    explicit StudioMaster (Project& owner);

    // Asks for the image folder; true when one was opened.
    bool choose();

    // Reads the image and verifies its checksums; true when it was read. A verification that the
    // user cancels is run again before the master is delivered.
    bool open (const juce::File& folder);

    // The image of a reopened project, read into the table already: verified before it is delivered.
    void resume (const juce::File& imageFolder);

    // The project no longer has this image as its master.
    void close() { resume ({}); }

    bool isOpen() const { return folder != juce::File(); }
    const juce::File& getFolder() const { return folder; }

    // Whether the image may be burned or uploaded: true when its checksums match or it has none;
    // false, after telling the user, when any fails or the verification was cancelled.
    bool mayDeliver();

    // The files the plant receives, as the studio made them, the biggest first and the checksum
    // files last; a set without any checksum file gets this program's, written into scratchFolder,
    // and the user is told. Nothing when that file could not be written.
    std::optional<DeliverySet> deliverySet (const juce::File& scratchFolder);

private:
    bool verify();
    void report (const DDPChecksums::Report& result);

    Project& project;
    juce::File folder;
    std::optional<DDPChecksums::Report> checked;

    JUCE_DECLARE_NON_COPYABLE (StudioMaster)
};
