#pragma once

#include "app/UserInteraction.h"

#include <juce_core/juce_core.h>

#include <optional>

// What identifies a master beyond doubt: the MD5 of its audio image and the MD5 of the checksum
// file that comes with it (the file that states every other file's checksum).
struct MasterChecksums
{
    juce::String audioImageName, audioImageDigest; // 32 lowercase hex digits
    juce::String checksumFileName, checksumFileDigest; // empty when the set has no checksum file

    // Of a DDP file set: the audio image's digest as the set's checksum file states it (read from
    // the image when no checksum file names it), and the digest of that checksum file. Nothing when
    // the image cannot be read.
    static std::optional<MasterChecksums> of (const juce::File& setFolder, const juce::String& audioImageName);
};

// A client's approval of a master, as the approval page composed it and the project keeps it.
struct ClientApproval
{
    juce::String approver, date, remarks;
    juce::String jobNumber, masterName, disc; // as the approved page named them
    juce::String audioImageDigest, checksumFileDigest;

    // Whether it approves the master with these checksums.
    bool approves (const MasterChecksums& master) const;

    std::unique_ptr<juce::XmlElement> toXml() const;
    static std::optional<ClientApproval> fromXml (const juce::XmlElement& xml);

    // The text of an approval as the page composes it (mail programs may quote or re-indent its
    // lines); nothing when it holds no audio image checksum.
    static std::optional<ClientApproval> parse (const juce::String& text);

    static inline const juce::String xmlTag { "ClientApproval" };
};

struct ApprovalVerdict
{
    std::optional<ClientApproval> approval; // when it approves this master
    juce::String problem; // else why not, for the user
};

// Reads an approval text and checks that it approves this master; a text made for another master
// says which one it was.
ApprovalVerdict checkApproval (const juce::String& text, const MasterChecksums& master);

// Before a master that no approval approves goes to the plant: the reminder ("No Approval"), which
// names the recorded approval of another master if there is one. True when the user goes on.
bool confirmUnapprovedDelivery (const std::optional<ClientApproval>& recorded, UserInteraction& ui);
