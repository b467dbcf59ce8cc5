#pragma once

#include "app/Job.h"
#include "disc/CDItem.h"

#include <juce_cryptography/juce_cryptography.h>

// Writes the disc as a DDP file set with its MD5 checksum file into an empty folder. With the run's
// cipher the three control files are enciphered, as the program keeps its own exports; without
// one they are plain, as a set kept or handed on is. A stopped or failed export leaves no file.
class ExportJob : public Job
{
public:
    ExportJob (CDItem& disc, const juce::File& emptyFolder, bool writeCDText, const juce::BlowFish* cipher);
    ~ExportJob() override;

    // Why the export can not start, as the user is told; empty when it can.
    juce::String checkBeforeStart() const;

private:
    JobResult work (JobProgress& progress) override;

    CDItem& disc;
    const juce::File folder;
    const bool writeCDText;
    const juce::BlowFish* cipher;
};
