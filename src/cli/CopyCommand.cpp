/*
 * Implements the drives listing and the copy subcommand. drives runs a DrivePicker for burning and
 * then one for copying, merges both passes into one map keyed by drive number, and prints each
 * drive with its statuses as a product and as JSON data. copy checks the output names first, then
 * opens the named drive and runs a copy job. It renumbers the copied disc and saves it as a new
 * project beside the copied audio, deleting that audio if the project can't be written.
 */
#include "cli/Command.h"
#include "drive/CopyJob.h"
#include "drive/DrivePicker.h"
#include "editor/DiscNumbering.h"
#include "formats/ProjectFile.h"

#include <map>

namespace
{
// One drive as both passes of listFor fill it; a status stays empty when the drive didn't appear
// for that purpose.
struct DriveEntry
{
    juce::String name, burnStatus, copyStatus;
};

// Each drive that serves the purpose, by number, with what its disc allows for it; the reason when
// there is none.
juce::String listFor (DrivePicker::Purpose purpose, std::map<int, DriveEntry>& drives)
{
    DrivePicker picker (purpose);
    const auto names = picker.getDriveNames();
    for (int i = 0; i < names.size(); ++i)
    {
        // The names and numbers are parallel lists, so index i of one matches index i of the
        // other.
        const auto number = picker.getDriveNumbers()[i];
        // The drive is selected before refresh so that the status read belongs to this drive.
        picker.select (number);
        // operator[] creates the entry the first time a number is seen, so a drive listed only for
        // copying still gets its name and keeps an empty burn status.
        auto& entry = drives[number];
        entry.name = names[i];
        (purpose == DrivePicker::Purpose::burn ? entry.burnStatus : entry.copyStatus) = picker.refresh().status;
    }
    return picker.getProblem();
}

void error (const CommandContext& context, const juce::String& text)
{
    context.console.message (Console::Level::error, "Error!", text);
}

// The new project file named as the output, and its audio file beside it; none, after the reason,
// when either exists (exit code failed) or the name is not a project's (usage).
std::optional<juce::File> newProjectFile (const CommandContext& context, CommandResult& refusal)
{
    // The output is resolved against the working directory; an absolute path is kept as it is.
    const auto project = juce::File::getCurrentWorkingDirectory().getChildFile (context.options.output);
    // A wrong extension is a usage error, while a missing folder or an existing file is a plain
    // failure.
    if (! project.hasFileExtension ("tavlo"))
    {
        refusal = failedWith (ExitCode::usage);
        error (context, project.getFullPathName() + " is not a project file: its name must end in .tavlo.");
        return std::nullopt;
    }
    if (! project.getParentDirectory().isDirectory())
    {
        refusal = failedWith();
        error (context, "The folder " + project.getParentDirectory().getFullPathName() + " does not exist.");
        return std::nullopt;
    }
    // Checks both the project and the .wav of the same name. Example: output album.tavlo is
    // refused if album.wav already exists.
    for (const auto& file : { project, project.withFileExtension ("wav") })
        if (file.exists())
        {
            refusal = failedWith();
            error (context, file.getFullPathName() + " exists already: a copy never replaces a file.");
            return std::nullopt;
        }
    return project;
}
} // namespace

CommandResult Commands::drives (const CommandContext& context)
{
    std::map<int, DriveEntry> drives;
    // The burn pass runs first and the copy pass second; only the copy pass's problem is kept, and
    // it is shown only when neither pass found a drive.
    listFor (DrivePicker::Purpose::burn, drives);
    const auto problem = listFor (DrivePicker::Purpose::copy, drives);

    CommandResult result;
    juce::Array<juce::var> list;
    // std::map iterates by key, so the drives are printed in order of their numbers.
    for (const auto& [number, entry] : drives)
    {
        juce::String text = juce::String (number) + ": " + entry.name;
        auto drive = juce::DynamicObject::Ptr (new juce::DynamicObject());
        drive->setProperty ("number", number);
        drive->setProperty ("name", entry.name);
        // A purpose is printed and stored only when that pass reported a status for the drive.
        for (const auto& [use, status] : { std::pair (juce::String ("burn"), entry.burnStatus),
                                           std::pair (juce::String ("copy"), entry.copyStatus) })
            if (status.isNotEmpty())
            {
                text << "\n   to " << use << ": " << status;
                drive->setProperty (use, status);
            }
        context.console.product (text);
        list.add (juce::var (drive.get()));
    }
    result.data->setProperty ("drives", list);

    if (drives.empty())
        context.console.message (Console::Level::information, "Drives",
                                 problem
                                     + " Disc images serve as drives: --drive image:FOLDER for the image recorder in "
                                       "that folder, --drive image:SHEET.cue for a disc image to copy.");
    return result;
}

CommandResult Commands::copy (const CommandContext& context)
{
    CommandResult result;
    // Nothing touches the drive until the output names are known to be free; on refusal, result
    // already carries the right exit code.
    const auto project = newProjectFile (context, result);
    if (! project.has_value())
        return result;

    juce::String problem;
    const auto picker = DrivePicker::named (DrivePicker::Purpose::copy, context.options.drive, problem);
    if (picker == nullptr)
    {
        error (context, problem);
        return failedWith();
    }
    // The picker holds the one drive named by --drive, so the first name is that drive's.
    if (const auto state = picker->refresh(); ! state.canStart)
    {
        error (context, "The disc in " + picker->getDriveNames()[0] + " cannot be copied: " + state.status + ".");
        return failedWith();
    }

    // The audio goes into the project's folder under the project's name with .wav, the same file
    // that newProjectFile checked.
    CopyJob job (project->getParentDirectory(), project->withFileExtension ("wav").getFileName());
    job.setDrive (*picker->getDevice(), picker->getSpeed());
    context.ui.nameNextJob ("copy", "Copying the CD");
    runJob (JobStarter::direct(), job, {}, context.ui);
    // The job's messages are shown before its outcome is checked, so a failed copy still reports
    // why.
    job.showMessages (context.ui);
    if (! job.wasCopied())
        return failedWith();

    CDItem disc;
    job.takeCopy (disc);
    DiscNumbering::renumber (disc);
    ProjectState state;
    state.masterType = (int) MasterType::audioCD;
    if (! ProjectFile::save (*project, disc, state))
    {
        // The audio just written is deleted, so a failed save doesn't leave the audio without its
        // project.
        job.getAudioFile().deleteFile();
        error (context, "The project file " + project->getFullPathName() + " could not be written.");
        return failedWith();
    }

    context.console.message (Console::Level::information, "Ready",
                             "The CD was copied into " + project->getFullPathName() + ", its audio into "
                                 + job.getAudioFile().getFullPathName() + ".");
    result.data->setProperty ("project", project->getFullPathName());
    result.data->setProperty ("audio", job.getAudioFile().getFullPathName());
    return result;
}
