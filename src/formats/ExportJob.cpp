#include "formats/ExportJob.h"

#include "formats/DDPRecords.h"
#include "formats/DDPWriter.h"

namespace
{
bool isEmptyFolder (const juce::File& folder)
{
    return folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0;
}
} // namespace

ExportJob::ExportJob (CDItem& discToWrite, const juce::File& emptyFolder, bool writeCDTextFile,
                      const juce::BlowFish* runCipher)
    : Job ("DDP export", "The master is being written."), disc (discToWrite), folder (emptyFolder),
      writeCDText (writeCDTextFile), cipher (runCipher)
{
}

ExportJob::~ExportJob() { waitUntilEnded(); }

juce::String ExportJob::checkBeforeStart() const
{
    // The files are appended to: a folder that holds anything would give a mixed set.
    if (! isEmptyFolder (folder))
        return "The DDP image can not be written to " + folder.getFullPathName()
               + ": the folder must exist and be empty.";

    return DDPRecords::findOversizedField (disc);
}

JobResult ExportJob::work (JobProgress& progress)
{
    progress.setProgress (-1.0);
    progress.setStatusMessage ("Preparing to write...");
    if (DDPWriter (disc, folder, writeCDText, cipher).write (progress))
        return JobResult::succeeded;

    if (shouldStop())
    {
        note ({ MessageIcon::warning, "Ready", "User abort." });
        return JobResult::cancelled;
    }
    note ({ MessageIcon::warning, "Error", "Export to DDP finished with an error." });
    return JobResult::failed;
}
