#pragma once

#include "app/Job.h"
#include "formats/ApprovalPage.h"

// Writes the approval page of a master into a new folder: the page, the disc's audio as one FLAC
// file made from the master's audio image, and the level overview drawn from the same samples;
// on request also one .zip file of that folder beside it. The audio is checked against the
// master's checksum as it is encoded. Everything is written into a hidden folder first and given
// its name only once complete: a failure or Cancel leaves nothing behind.
class ApprovalPageExport : public Job
{
public:
    // The master's audio image lies in setFolder; target names the folder to make (it must not
    // exist yet); withZip adds target's name + ".zip" beside it.
    ApprovalPageExport (ApprovalPage::Master master, const juce::File& setFolder, const juce::File& target,
                        bool withZip);

    // Behind a modal window with a progress bar and Cancel, started through the starter; every
    // failure is told, unless the job was stopped for quitting. True when all was written.
    bool run (JobStarter& starter = JobStarter::direct());

    // After the job: empty when it succeeded, else why not (empty too after a stop).
    const juce::String& getFailure() const { return failure; }
    bool succeeded() const { return done; }

    juce::File zipFile() const { return target.getSiblingFile (target.getFileName() + ".zip"); }

private:
    JobResult work (JobProgress& progress) override;
    void writePage (JobProgress& progress);
    bool encodeAudio (const juce::File& staging, JobProgress& progress, juce::Image& levels);
    bool writeZip (const juce::File& folder, JobProgress& progress);
    bool fail (const juce::String& reason);

    const ApprovalPage::Master master;
    const juce::File audioImage, target;
    const bool zip;
    juce::String failure;
    bool done = false;
};
