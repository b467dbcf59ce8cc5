#pragma once

#include "app/Job.h"

#include <juce_cryptography/juce_cryptography.h>

// Keeps a finished master: copies the DDP file set of an export into a folder of the user's as a
// plain set (the control files deciphered with the run's key, which is what its MD5 file lists),
// then checks every file of the copy against that MD5 file. The copy outlives the run; the export
// does not.
class MasterCopy : public Job
{
public:
    MasterCopy (const juce::File& exportFolder, const juce::File& destination, const juce::BlowFish& runCipher);
    ~MasterCopy() override;

    // The command: asks for a folder (and before files there are replaced), then copies and checks.
    static bool keep (const juce::File& exportFolder, const juce::BlowFish& runCipher,
                      JobStarter& starter = JobStarter::direct());

    // The files of the set as its MD5 file lists them, the MD5 file last; empty when there is none.
    static juce::StringArray fileNamesOf (const juce::File& exportFolder);

    // Copies and checks behind a progress window. True when every file of the copy matched; else
    // the problem has been reported and the files copied so far are gone again.
    bool run (JobStarter& starter = JobStarter::direct());

private:
    JobResult work (JobProgress& progress) override;
    // The problem that stopped the copy, as the user is told; empty when every file matched.
    juce::String copyAndCheck (JobProgress& progress);

    struct Line
    {
        juce::String digest, name;
    };

    static std::vector<Line> readChecksums (const juce::File& exportFolder);
    juce::String copyFile (const juce::String& name, JobProgress& progress);
    juce::String verify (const std::vector<Line>& lines, JobProgress& progress);
    void removeCopies (const std::vector<Line>& lines) const;

    const juce::File source, destination;
    const juce::BlowFish& cipher;
    juce::int64 totalBytes = 0, bytesDone = 0;
};
