/*
 * Exports the disc as a DDP set through an ExportJob: the folder check runs first, then the job
 * behind a progress window without a Cancel button, and its messages are shown whatever the
 * result.
 */
#include "disc/CDItem.h"
#include "formats/ExportJob.h"

bool CDItem::exportDDP (juce::String folder, bool writeCDTextFile, juce::BlowFish* runCipher, JobStarter& starter)
{
    auto& ui = UserInteraction::current();
    ExportJob job (*this, juce::File (folder), writeCDTextFile, runCipher);

    if (const auto problem = job.checkBeforeStart(); problem.isNotEmpty())
    {
        ui.showError (problem);
        return false;
    }

    JobWindowOptions window;
    window.title = "Please wait...";
    window.hasProgressBar = true;
    window.hasCancelButton = false;
    window.cancelButtonText = "Cancel";

    const auto result = runJob (starter, job, window, ui);
    job.showMessages (ui);
    return result == JobResult::succeeded;
}
