#pragma once

#include "formats/ClientApproval.h"

#include <juce_core/juce_core.h>

#include <optional>

class PreviewController;
class Project;
class ProjectDocument;

// The client's approval of the master: the approval page exported for the client (File > Export
// Approval Page...), the approval text brought back and recorded in the project (File > Record
// Approval...), and the reminder when a master goes to the plant without an approval of it.
class MasterApproval
{
public:
    // The preview stops before the master is finished.
    MasterApproval (Project& project, PreviewController& preview, ProjectDocument& document);

    bool hasMaster() const;

    // Finishes the master when it is not yet (as steps 2 and 3 do), asks where the page goes and
    // whether a .zip goes with it, and writes it.
    void exportPage();

    // Finishes the master when it is not yet, takes the client's text from the clipboard or a file
    // and records it when it approves this master; a text for another master is refused.
    void record();

    // Before the finished master goes out: true when it was approved, or when the user goes on
    // without an approval after the reminder.
    bool confirmDelivery();

    // The recorded approval when it approves the master in that folder (a DDP file set).
    std::optional<ClientApproval> approvalOf (const juce::File& setFolder) const;

    // What the PQ sheet says of the approval: who and when, then the remarks.
    static juce::StringArray describe (const ClientApproval& approval);

private:
    // The folder of the finished master, finishing it first when needed; none after a failure
    // (reported) or when the user cancelled.
    juce::File finishedMaster();
    struct Finished
    {
        juce::File folder;
        MasterChecksums checksums;
    };
    std::optional<Finished> finishedWithChecksums();
    std::optional<MasterChecksums> checksumsOf (const juce::File& setFolder) const;
    juce::String readText();

    Project& project;
    PreviewController& preview;
    ProjectDocument& document;

    JUCE_DECLARE_NON_COPYABLE (MasterApproval)
};
