#pragma once

#include "app/Job.h"
#include "formats/DDPChecksums.h"

// Checks every file of a DDP set against the set's MD5 checksum files. The control files of a set
// this run enciphered are checked by their deciphered text, as this program's checksum file gives
// them.
class VerifyJob : public Job
{
public:
    VerifyJob (const juce::File& folder, const juce::BlowFish* runCipher);
    ~VerifyJob() override;

    // Complete once the job has succeeded.
    const DDPChecksums::Report& getReport() const { return report; }

private:
    JobResult work (JobProgress& progress) override;
    juce::String digestOf (const juce::File& file, JobProgress& progress);
    juce::int64 totalBytes() const;

    const juce::File folder;
    const juce::BlowFish* cipher;
    const bool decipherControlFiles;
    std::vector<std::pair<DDPChecksums::Line, juce::File>> named; // each line with the file it names, if found
    juce::StringPairArray digests; // path -> digest, so that a file named twice is read once
    juce::int64 bytesDone = 0, bytesAll = 0;
    DDPChecksums::Report report;
};
