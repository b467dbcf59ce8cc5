/*
 * Copies a DDP export's file set to a folder the user picks, then checks the copy. keep asks for
 * the folder and confirms before replacing files, and run shows the job window whose work calls
 * copyAndCheck. copyAndCheck reads the MD5 lines, copies each listed file and then the MD5 file
 * itself, deciphering the control files with the run's cipher, and hashes each copy against its
 * line. bytesDone and totalBytes carry one progress bar across the copy and the check. Any problem
 * removes the copies and is reported to the user.
 */
#include "formats/MasterCopy.h"

#include "formats/BackgroundMD5.h"
#include "formats/DDPCipher.h"
#include "formats/DDPRecords.h"
#include "formats/SafeFileWrite.h"

namespace
{
// Files other than control files are streamed in 1 MiB pieces.
constexpr int copyBlock = 1 << 20;

// The identification, map and PQ files are kept enciphered in the export and are deciphered when
// copied.
bool isControlFile (const juce::String& name)
{
    return name == DDPRecords::idFileName || name == DDPRecords::mapFileName || name == DDPRecords::pqFileName;
}
} // namespace

MasterCopy::MasterCopy (const juce::File& exportFolder, const juce::File& destinationFolder,
                        const juce::BlowFish& runCipher)
    : Job ("Keep master", "The master is being copied into your folder."), source (exportFolder),
      destination (destinationFolder), cipher (runCipher)
{
}

MasterCopy::~MasterCopy() { waitUntilEnded(); }

// Each line is split at " *": digest before it, file name after it. A line without " *" yields an
// empty name and is dropped. Digests are trimmed and lowercased before verify compares them.
std::vector<MasterCopy::Line> MasterCopy::readChecksums (const juce::File& exportFolder)
{
    std::vector<Line> lines;
    juce::StringArray texts;
    texts.addLines (exportFolder.getChildFile (DDPRecords::checksumFileName).loadFileAsString());

    for (const auto& text : texts)
    {
        const auto name = text.fromFirstOccurrenceOf (" *", false, false);
        // Names come from a file: one with a path in it must not reach outside the folder.
        if (name.isNotEmpty() && ! name.containsAnyOf ("/\\") && name != ".." && name != ".")
            lines.push_back ({ text.upToFirstOccurrenceOf (" *", false, false).trim().toLowerCase(), name });
    }

    return lines;
}

juce::StringArray MasterCopy::fileNamesOf (const juce::File& exportFolder)
{
    juce::StringArray names;
    for (const auto& line : readChecksums (exportFolder))
        names.add (line.name);
    // The MD5 file is named only when it listed at least one file.
    if (! names.isEmpty())
        names.add (DDPRecords::checksumFileName);
    return names;
}

bool MasterCopy::keep (const juce::File& exportFolder, const juce::BlowFish& runCipher, JobStarter& starter)
{
    auto& ui = UserInteraction::current();
    const auto folder = ui.chooseFolder ({ "Choose a folder for the master...", {}, false, {} });
    // A default File means the user cancelled the folder choice.
    if (folder == juce::File())
        return false;

    // One existing file is enough to ask, and the question is asked only once.
    for (const auto& name : fileNamesOf (exportFolder))
        if (folder.getChildFile (name).exists())
        {
            if (! ui.askYesNo ("The folder " + folder.getFullPathName()
                               + " already holds a DDP image.\n\nDo you want to replace its files?"))
                return false;
            break;
        }

    return MasterCopy (exportFolder, folder, runCipher).run (starter);
}

bool MasterCopy::run (JobStarter& starter)
{
    const auto options = JobWindowOptions::cancellableExport();

    auto& ui = UserInteraction::current();
    const auto result = runJob (starter, *this, options, ui);
    showMessages (ui);
    return result == JobResult::succeeded;
}

JobResult MasterCopy::work (JobProgress& progress)
{
    const auto problem = copyAndCheck (progress);
    if (problem.isNotEmpty())
    {
        noteError (problem);
        // After a problem, a stop request turns a failure into a cancellation.
        return shouldStop() ? JobResult::cancelled : JobResult::failed;
    }

    note ({ MessageIcon::information, "Keep Master",
            "The master was copied to " + destination.getFullPathName()
                + " and checked against its MD5 file: every file is whole." });
    return JobResult::succeeded;
}

juce::String MasterCopy::copyAndCheck (JobProgress& progress)
{
    const auto lines = readChecksums (source);
    if (lines.empty())
        return "The master in " + source.getFullPathName() + " has no MD5 file to check a copy against.";

    juce::String problem;
    bytesDone = 0;

    // Each file counts twice because verify reads the copy again. For example, files of 100 and
    // 300 bytes give 800, so the bar stands at 0.5 once both are copied. The MD5 file is neither
    // counted nor checked.
    totalBytes = 0;
    for (const auto& line : lines)
        totalBytes += source.getChildFile (line.name).getSize() * 2; // read to copy, read to check

    progress.setStatusMessage ("Copying the master...");
    // Copying stops at the first file that fails.
    for (const auto& line : lines)
        if (problem = copyFile (line.name, progress); problem.isNotEmpty())
            break;

    if (problem.isEmpty())
        problem = copyFile (DDPRecords::checksumFileName, progress);

    if (problem.isEmpty())
    {
        progress.setStatusMessage ("Checking the copy against its MD5 file...");
        problem = verify (lines, progress);
    }

    // A stop requested after the last check still counts as an abort, so the copy is removed.
    if (progress.shouldExit() && problem.isEmpty())
        problem = "User abort.";

    // Deletes every listed name and the MD5 file from the destination, whichever step failed.
    if (problem.isNotEmpty())
        removeCopies (lines);
    return problem;
}

juce::String MasterCopy::copyFile (const juce::String& name, JobProgress& progress)
{
    const auto from = source.getChildFile (name);
    const auto to = destination.getChildFile (name);
    const auto failed = [&] (const juce::String& reason)
    { return "The file " + name + " could not be copied to " + destination.getFullPathName() + ".\n\n" + reason; };

    // Control files pass whole through memory, so that they can be deciphered before
    // writeFileSafely stores them.
    if (isControlFile (name))
    {
        juce::MemoryBlock plain;
        if (! from.loadFileAsData (plain))
            return failed ("It could not be read.");
        DDPCipher::decipher (plain, cipher);
        const auto reason = writeFileSafely (to, plain);
        return reason.isEmpty() ? juce::String() : failed (reason);
    }

    juce::FileInputStream in (from);
    if (! in.openedOk())
        return failed ("It could not be read.");

    // Other files are written to a hidden temporary file beside the target and only then moved
    // over it, so an interrupted copy leaves no partial file under the final name.
    const juce::TemporaryFile temporary (to, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::HeapBlock<char> buffer (copyBlock);
        // The loop ends on an abort, at the end of the source, on a failed read or write, or when
        // the temporary file cannot be opened.
        while (out.openedOk() && ! in.isExhausted() && ! progress.shouldExit())
        {
            const auto read = in.read (buffer, copyBlock);
            if (read <= 0 || ! out.write (buffer, (size_t) read))
                break;
            bytesDone += read;
            progress.setProgress ((double) bytesDone / (double) juce::jmax ((juce::int64) 1, totalBytes));
        }
        out.flush();
        if (out.getStatus().failed())
            return failed (out.getStatus().getErrorMessage());
    }

    if (progress.shouldExit())
        return "User abort.";

    // A size mismatch catches writes that stopped short without a stream error.
    if (temporary.getFile().getSize() != from.getSize())
        return failed ("There is not enough space on the disk.");

    return temporary.overwriteTargetFileWithTemporary() ? juce::String() : failed ("It could not be moved into place.");
}

// Hashes each copy in listed order and adds its size to bytesDone, which fills the second half of
// the bar. The first mismatch ends the check.
juce::String MasterCopy::verify (const std::vector<Line>& lines, JobProgress& progress)
{
    for (const auto& line : lines)
    {
        if (progress.shouldExit())
            return "User abort.";

        const auto copy = destination.getChildFile (line.name);
        if (BackgroundMD5::ofFile (copy) != line.digest)
            return "The copy of " + line.name + " in " + destination.getFullPathName()
                   + " does not match its MD5 checksum. The copy was removed.";

        bytesDone += copy.getSize();
        progress.setProgress ((double) bytesDone / (double) juce::jmax ((juce::int64) 1, totalBytes));
    }
    return {};
}

void MasterCopy::removeCopies (const std::vector<Line>& lines) const
{
    for (const auto& line : lines)
        destination.getChildFile (line.name).deleteFile();
    destination.getChildFile (DDPRecords::checksumFileName).deleteFile();
}
