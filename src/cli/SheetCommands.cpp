/*
 * Commands that make documents from a master: the preflight report, the PQ sheet as a PDF, the CUE
 * sheet with WAV files, and the approval page. Every one accepts a project or a DDP image through
 * openMaster. preflightOf runs the audio measurement for preflight and pqSheet, and gives no
 * report if waiting for the figures fails. The approval page is built from a DDP image: a studio's
 * folder as it is, or a project exported into a ScratchFolder and read back. Commands that write
 * refuse an output path that exists, and remove what they made when writing fails.
 */
#include "cli/Command.h"
#include "cli/MasterInput.h"
#include "editor/DiscCheck.h"
#include "editor/MasterPreflight.h"
#include "formats/ApprovalPageExport.h"
#include "formats/CueWavExport.h"
#include "formats/PQSheetDocument.h"

#include <optional>

namespace
{
// One JSON entry per finding, in the order report.ordered() gives.
juce::var findingsOf (const PreflightReport& report)
{
    juce::Array<juce::var> list;
    for (const auto& finding : report.ordered())
    {
        auto entry = juce::DynamicObject::Ptr (new juce::DynamicObject());
        entry->setProperty ("mark", PreflightReport::markText (finding.mark));
        entry->setProperty ("place", PreflightReport::placeText (finding));
        entry->setProperty ("track", finding.track);
        entry->setProperty ("time", PreflightReport::timeText (finding));
        entry->setProperty ("subject", finding.subject);
        entry->setProperty ("text", finding.text);
        list.add (juce::var (entry.get()));
    }
    return list;
}
} // namespace

std::optional<PreflightReport> Commands::preflightOf (const CommandContext& context, const MasterInput& master)
{
    MasterPreflight preflight (master.disc);
    preflight.tableChanged();
    // The job is named before waitForFigures, the call that waits for the measuring.
    context.ui.nameNextJob ("preflight", "Measuring the audio");
    // If the wait fails, there is no report; callers answer with a plain failure.
    if (! preflight.waitForFigures ("Preflight"))
        return std::nullopt;
    return preflight.makeReport();
}

CommandResult Commands::preflight (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    const auto report = preflightOf (context, master);
    if (! report.has_value())
        return failedWith();

    const auto text = report->toText ("Preflight of " + master.getName());
    context.console.product (text);
    result.data->setProperty ("report", text);
    result.data->setProperty ("counts", report->counts());
    result.data->setProperty ("findings", findingsOf (*report));
    // Only errors fail the exit; warnings do not.
    result.exitCode = report->hasErrors() ? ExitCode::failed : ExitCode::done;
    return result;
}

CommandResult Commands::pqSheet (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (context.options.output);
    // The existing file is refused before any audio is measured.
    if (file.exists())
    {
        context.ui.showError (file.getFullPathName() + " exists already: the PQ sheet is only written to a new file.");
        return failedWith();
    }

    // The sheet's preflight page holds the figures of the audio.
    const auto report = preflightOf (context, master);
    if (! report.has_value())
        return failedWith();

    const auto name = master.getName();
    const auto& image = master.getImageFolder();
    auto sheet = PQSheet::of (
        master.disc, image == juce::File() ? std::vector<DDPChecksums::Line>() : PQSheet::checksumsOf (image), name);
    sheet.setPreflight (report->toText ("Preflight of " + name));
    if (! PQSheetDocument::writePdf (sheet, file))
    {
        // A partly written file is removed before the error is shown.
        file.deleteFile();
        context.ui.showError ("The PQ sheet could not be written to " + file.getFullPathName() + ".");
        return failedWith();
    }

    context.console.message (Console::Level::information, "Ready",
                             "The PQ sheet was written to " + file.getFullPathName() + ".");
    result.data->setProperty ("file", file.getFullPathName());
    return result;
}

CommandResult Commands::cueWav (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    OutputFolder folder (context);
    if (! folder.isReady())
        return failedWith();

    context.ui.nameNextJob ("cue", "Writing the CUE sheet and the WAV files");
    if (! CueWavExport (master.disc, folder.get()).run())
        return failedWith();

    // Kept only after the export ran to its end; otherwise a folder made here is removed.
    folder.keep();
    const auto path = folder.get().getFullPathName();
    context.console.message (Console::Level::information, "Export finished",
                             "The CUE sheet and the WAV files were written to " + path + ".");
    result.data->setProperty ("folder", path);
    return result;
}

CommandResult Commands::approvalPage (const CommandContext& context)
{
    MasterInput given;
    auto result = openMaster (context, given, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (context.options.output);
    // The target is checked before anything is exported or measured.
    if (target.exists())
    {
        context.ui.showError (target.getFullPathName()
                              + " exists already: the approval page is only written into a new folder.");
        return failedWith();
    }

    // The page is made of the finished master: a studio's image as it is, a project's exported first
    // and read back, as the window finishes it.
    ScratchFolder scratch;
    const auto studio = given.getImageFolder();
    auto setFolder = studio;
    MasterInput finished;
    if (studio == juce::File())
    {
        context.ui.nameNextJob ("export", "Writing the DDP image");
        // The steps run in order and stop at the first failure: the scratch folder is ready, the
        // check passes, the image is written, and it is read back.
        if (! scratch.isReady() || DiscCheck::check (given.disc, context.ui, {}) == 0
            || ! given.disc.exportDDP (scratch.get().getFullPathName(), given.disc.hasCDText(), nullptr)
            || ! finished.open (scratch.get()))
            return failedWith();
        setFolder = scratch.get();
    }
    // The read-back disc is used for a project, so the page describes the image as written.
    const auto& disc = studio == juce::File() ? finished.disc : given.disc;

    const auto sums = ApprovalPage::checksumsOf (setFolder, disc);
    if (! sums.has_value())
        return failedWith();

    // The job number is always the given master's, even when the page is made from the read-back
    // image.
    const auto& job = given.state.jobNumber;
    context.ui.nameNextJob ("approval-page", "Writing the approval page");
    ApprovalPageExport page (
        ApprovalPage::describe (disc, *sums, job, ApprovalPage::masterNameOf (studio, job, disc.title), nullptr),
        setFolder, target, context.options.zip);
    if (! page.run())
        return failedWith();

    context.console.message (Console::Level::information, "Export finished",
                             "The approval page was written to " + target.getFullPathName() + ".");
    result.data->setProperty ("folder", target.getFullPathName());
    // The zip path is reported only when --zip asked for one.
    if (context.options.zip)
        result.data->setProperty ("zip", page.zipFile().getFullPathName());
    return result;
}
