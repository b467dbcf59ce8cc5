/*
 * Reads the approval text a client sends back, which a mail reply may have quoted, into a
 * ClientApproval, and checks it against the MD5s of a DDP set. MasterChecksums::of gets the audio
 * image's MD5 from the set's checksum file, or by hashing the image, together with the MD5 of that
 * checksum file. checkApproval first parses the text, then compares both digests through approves,
 * and only then asks for an approver. Recorded approvals go to XML and come back from it. When no
 * approval matches, confirmUnapprovedDelivery asks the user before the master goes out.
 */
#include "formats/ClientApproval.h"

#include "formats/BackgroundMD5.h"
#include "formats/DDPChecksums.h"

namespace
{
// Only 32 lowercase hex digits pass. digestAfter lowercases before this check, but fromXml checks
// stored attributes as they stand, so an uppercase digest in the XML is rejected.
bool isDigest (const juce::String& text) { return text.length() == 32 && text.containsOnly ("0123456789abcdef"); }

// A line as the page wrote it: without the quote marks and indents a reply adds.
juce::String unquoted (juce::String line)
{
    line = line.trim();
    // Nested reply markers are stripped one by one, so "> >  Job: J-7" becomes "Job: J-7".
    while (line.startsWithChar ('>'))
        line = line.substring (1).trim();
    return line;
}

// "NAME (FILE): HASH" lines of the approval: the hash, when the line is of that name.
juce::String digestAfter (const juce::String& line, const juce::String& name)
{
    if (! line.startsWithIgnoreCase (name))
        return {};
    // The text after the last colon is taken, so a file name in the parentheses that holds a colon
    // does not cut the hash short. A line of the name with no valid hash yields empty.
    const auto digest = line.fromLastOccurrenceOf (":", false, false).trim().toLowerCase();
    return isDigest (digest) ? digest : juce::String();
}

juce::String valueAfter (const juce::String& line, const juce::String& name)
{
    // The name and colon match in any case, and the value is trimmed: "job:   J-7" gives "J-7".
    return line.startsWithIgnoreCase (name + ":") ? line.substring (name.length() + 1).trim() : juce::String();
}

// The master an approval names, as a user recognises it.
juce::String describeMaster (const ClientApproval& approval)
{
    juce::StringArray parts;
    if (approval.jobNumber.isNotEmpty())
        parts.add ("job " + approval.jobNumber);
    if (approval.disc.isNotEmpty())
        parts.add ("\"" + approval.disc + "\"");
    if (approval.masterName.isNotEmpty())
        parts.add ("master " + approval.masterName);
    // For example job "J-7" and disc "Blue" give: job J-7, "Blue".
    return parts.isEmpty() ? juce::String ("an unnamed master") : parts.joinIntoString (", ");
}
} // namespace

std::optional<MasterChecksums> MasterChecksums::of (const juce::File& setFolder, const juce::String& audioImageName)
{
    MasterChecksums sums;
    sums.audioImageName = audioImageName;
    // The first checksum file with a line naming the image, in any case, wins, and no further
    // files are read.
    for (const auto& file : DDPChecksums::findChecksumFiles (setFolder))
    {
        for (const auto& line : DDPChecksums::parse (file.loadFileAsString()))
        {
            if (line.name.equalsIgnoreCase (audioImageName))
            {
                sums.audioImageDigest = line.digest;
                sums.checksumFileName = file.getFileName();
                // The checksum file's own digest is kept too, so a changed checksum file also
                // makes an older approval fail to match.
                sums.checksumFileDigest = BackgroundMD5::ofFile (file);
                return sums;
            }
        }
    }

    // When no checksum file names the image, the image itself is hashed and the checksum file
    // fields stay empty. An empty digest, for an image that cannot be read, gives nothing.
    sums.audioImageDigest = BackgroundMD5::ofFile (setFolder.getChildFile (audioImageName));
    return sums.audioImageDigest.isEmpty() ? std::nullopt : std::optional<MasterChecksums> (sums);
}

bool ClientApproval::approves (const MasterChecksums& master) const
{
    // Both digests must be equal. An approval without a checksum file digest therefore matches
    // only a master that has none either.
    return audioImageDigest == master.audioImageDigest && checksumFileDigest == master.checksumFileDigest;
}

std::unique_ptr<juce::XmlElement> ClientApproval::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (xmlTag);
    xml->setAttribute ("approver", approver);
    xml->setAttribute ("date", date);
    xml->setAttribute ("job", jobNumber);
    xml->setAttribute ("master", masterName);
    xml->setAttribute ("disc", disc);
    xml->setAttribute ("audioImageMD5", audioImageDigest);
    xml->setAttribute ("checksumFileMD5", checksumFileDigest);
    // Remarks go in as a text child, and fromXml reads them back with getAllSubText.
    xml->addTextElement (remarks);
    return xml;
}

std::optional<ClientApproval> ClientApproval::fromXml (const juce::XmlElement& xml)
{
    ClientApproval approval;
    approval.approver = xml.getStringAttribute ("approver");
    approval.date = xml.getStringAttribute ("date");
    approval.jobNumber = xml.getStringAttribute ("job");
    approval.masterName = xml.getStringAttribute ("master");
    approval.disc = xml.getStringAttribute ("disc");
    approval.audioImageDigest = xml.getStringAttribute ("audioImageMD5");
    approval.checksumFileDigest = xml.getStringAttribute ("checksumFileMD5");
    approval.remarks = xml.getAllSubText();
    // An empty checksum file digest is allowed, for a set without a checksum file. An approver is
    // required here, whereas parse leaves that check to checkApproval.
    const auto checksumsValid = isDigest (approval.checksumFileDigest) || approval.checksumFileDigest.isEmpty();
    if (! isDigest (approval.audioImageDigest) || ! checksumsValid || approval.approver.isEmpty())
        return std::nullopt;
    return approval;
}

std::optional<ClientApproval> ClientApproval::parse (const juce::String& text)
{
    ClientApproval approval;
    juce::StringArray remarks;
    // Once a line reads exactly "Remarks:", every later line is a remark, even one that looks like
    // a field.
    bool inRemarks = false;

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = unquoted (rawLine);
        if (inRemarks)
        {
            remarks.add (line);
            continue;
        }
        // The digest lines are tried first, and a later line of the same field overwrites an
        // earlier one. A line that fits none of these prefixes is ignored.
        if (const auto digest = digestAfter (line, "Audio image MD5"); digest.isNotEmpty())
            approval.audioImageDigest = digest;
        else if (const auto fileDigest = digestAfter (line, "Checksum file MD5"); fileDigest.isNotEmpty())
            approval.checksumFileDigest = fileDigest;
        else if (line.startsWithIgnoreCase ("Approved by:"))
            approval.approver = valueAfter (line, "Approved by");
        else if (line.startsWithIgnoreCase ("Date:"))
            approval.date = valueAfter (line, "Date");
        else if (line.startsWithIgnoreCase ("Job:"))
            approval.jobNumber = valueAfter (line, "Job");
        else if (line.startsWithIgnoreCase ("Master:"))
            approval.masterName = valueAfter (line, "Master");
        else if (line.startsWithIgnoreCase ("Disc:"))
            approval.disc = valueAfter (line, "Disc");
        else if (line.equalsIgnoreCase ("Remarks:"))
            inRemarks = true;
    }

    // Each remark is trimmed and blank lines are dropped. A remark of just "none" means there are
    // no remarks.
    remarks.trim();
    remarks.removeEmptyStrings (false);
    approval.remarks = remarks.joinIntoString ("\n");
    if (approval.remarks == "none")
        approval.remarks.clear();

    // Only the audio image digest is required, and a missing one makes the text no approval at
    // all.
    if (approval.audioImageDigest.isEmpty())
        return std::nullopt;
    return approval;
}

ApprovalVerdict checkApproval (const juce::String& text, const MasterChecksums& master)
{
    const auto approval = ClientApproval::parse (text);
    if (! approval.has_value())
        return { std::nullopt, "This text is no approval of a master: it holds no checksum of an audio image." };

    // The master match is checked before the approver, so a text made for another master always
    // says which master it names.
    if (! approval->approves (master))
    {
        juce::String problem;
        problem << "This approval is for another master: " << describeMaster (*approval) << ".\n\n"
                << "It approves the audio image with the MD5 " << approval->audioImageDigest;
        if (approval->checksumFileDigest.isNotEmpty())
            problem << " and the checksum file with the MD5 " << approval->checksumFileDigest;
        problem << ". This master's audio image " << master.audioImageName << " has the MD5 "
                << master.audioImageDigest;
        if (master.checksumFileName.isNotEmpty())
            problem << ", its checksum file " << master.checksumFileName << " the MD5 " << master.checksumFileDigest;
        problem << ".\n\nNothing was recorded.";
        return { std::nullopt, problem };
    }

    // This is reached only for a text that matches the master, so the message asks for the same
    // text again with a name.
    if (approval->approver.isEmpty())
        return { std::nullopt, "The approval names no approver: ask the client to type their name on the approval "
                               "page and to send the text again.\n\nNothing was recorded." };

    return { approval, {} };
}

bool confirmUnapprovedDelivery (const std::optional<ClientApproval>& recorded, UserInteraction& ui)
{
    // With a recorded approval, that approval must be of another master, so the text names its
    // approver and date.
    const auto text = recorded.has_value()
                          ? "The approval of " + recorded->approver + " (" + recorded->date
                                + ") is for another master: the master has changed since the client approved it."
                          : juce::String ("The client has not approved this master: no approval of it was recorded.");
    // The result is the answer to the two buttons: true when the user chooses "Upload Anyway".
    return ui.askOkCancel (
        MessageIcon::warning, "No Approval",
        text
            + "\n\nYou can send the client the approval page (File > Export Approval Page...) and record the "
              "approval (File > Record Approval...) before the master goes to the plant.",
        "Upload Anyway", "Cancel");
}
