/*
 * Implements the deliver subcommand. It opens the master, settles the client details, requires
 * --agree, and lays the server options over the stored settings. It then checks the test CD, the
 * checksums of an image folder and the preflight before anything is sent. sendMaster either sends
 * an existing DDP image folder or exports a fresh DDP image into a scratch folder, asking about an
 * unapproved master in both cases, and the preflight report is uploaded beside it. Unless
 * --no-notify is given, the plant is then told and a project file records the delivery.
 */
#include "app/StoredSettings.h"
#include "cli/Command.h"
#include "cli/MasterInput.h"
#include "editor/DiscCheck.h"
#include "editor/Project.h"
#include "formats/ApprovalPage.h"
#include "formats/DDPChecksums.h"
#include "formats/DDPCipher.h"
#include "formats/DDPRecords.h"
#include "upload/MasterUpload.h"

namespace
{
// The options on top of the plant's server in the settings, for this run only: the command line
// never writes the settings.
bool applyServerOptions (const CommandContext& context)
{
    // Only non-empty options replace a setting, so an omitted --server keeps ftphost. The password
    // file is read after --password, so its first line wins when both are given.
    const auto& given = context.options.delivery;
    auto& settings = StoredSettings::getInstance()->getProps();
    const auto set = [&] (const char* key, const std::string& value)
    {
        if (! value.empty())
            settings.setValue (key, juce::String (value));
    };
    set ("ftphost", given.server);
    set ("ftpuser", given.user);
    set ("ftpfolder", given.folder);
    set ("ftpsecurity", given.security);
    set ("ftpcafile", given.caFile);
    set ("remoteactivityurl", given.notifyUrl);
    set ("ftppassword", given.password);
    // A port of zero or less leaves ftpport as it is.
    if (given.port > 0)
        settings.setValue ("ftpport", given.port);

    if (given.passwordFile.empty())
        return true;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (given.passwordFile));
    if (! file.existsAsFile())
    {
        context.ui.showError ("The password file " + file.getFullPathName() + " was not found.");
        return false;
    }
    // Only the first line counts, and its line end is trimmed. Example: a file holding
    // "pw\r\nrest" gives "pw".
    settings.setValue ("ftppassword", file.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trimEnd());
    return true;
}

// Errors refuse the upload; warnings are asked about.
bool preflightAllows (const CommandContext& context, const PreflightReport& report)
{
    if (report.hasErrors())
    {
        context.ui.showError ("The master has errors: mend them before you upload it.");
        return false;
    }
    // A report with no warnings returns true without asking.
    return report.allPassed() || context.ui.askYesNo ("The master has warnings. Do you want to go on?");
}

// The finished master goes out approved, or after the reminder.
bool approvedOrConfirmed (const CommandContext& context, const MasterInput& master, const juce::File& setFolder,
                          const juce::String& audioImageName)
{
    const auto& recorded = master.state.approval;
    // Approval counts only when a recorded approval matches the checksums of the very files about
    // to be sent. If either is missing or they differ, confirmUnapprovedDelivery decides.
    const auto sums = MasterChecksums::of (setFolder, audioImageName);
    return (recorded.has_value() && sums.has_value() && recorded->approves (*sums))
           || confirmUnapprovedDelivery (recorded, context.ui);
}

bool sendMaster (const CommandContext& context, MasterInput& master, Project& project, MasterUpload& upload,
                 juce::BlowFish& cipher, const juce::String& remoteFolder)
{
    // The scratch folder is scoped to this call; if it can't be made, nothing is sent.
    ScratchFolder scratch;
    if (! scratch.isReady())
        return false;

    // A master opened from an image folder is sent from that folder's files; a project is first
    // exported as a DDP image.
    if (const auto& image = master.getImageFolder(); image != juce::File())
    {
        if (! approvedOrConfirmed (context, master, image, ApprovalPage::audioImageOf (master.disc)))
            return false;
        const auto set = DeliverySet::ofStudioImage (image, scratch.get());
        context.ui.nameNextJob ("deliver", "Sending the master");
        return set.has_value() && upload.deliver (*set, remoteFolder);
    }

    context.ui.nameNextJob ("export", "Writing the DDP image");
    // Stops when DiscCheck::check returns zero, when the export fails, or when approval is
    // refused. The approval checksums are taken from the freshly exported image, which is why that
    // check comes after the export.
    if (DiscCheck::check (master.disc, context.ui, {}) == 0
        || ! master.disc.exportDDP (scratch.get().getFullPathName(), master.disc.hasCDText(), &cipher, project)
        || ! approvedOrConfirmed (context, master, scratch.get(), DDPRecords::audioImageName))
        return false;
    context.ui.nameNextJob ("deliver", "Sending the master");
    return upload.exportFTP (scratch.get(), remoteFolder);
}

// A project whose master the plant now has and knows of is recorded as the window records it: its
// stage through the project's rules, and the client the master went for, written into its file.
bool recordDelivery (const CommandContext& context, const MasterInput& master, Project& project,
                     const ClientDetails& client)
{
    const juce::File file (juce::String (context.options.master));
    // Only project files are recorded; a master from an image folder has no project file to write,
    // so it counts as success.
    if (MasterInput::kindOf (file) != MasterInput::Kind::project)
        return true;

    // recordDelivery moves the stage by the project's rules; the new stage and test-CD flag are
    // then saved with the client details.
    project.recordDelivery();
    auto state = master.state;
    state.stage = project.getStage();
    state.testCdBurned = project.hasTestCd();
    state.jobNumber = client.jobNumber;
    state.serverNumber = client.serverNumber;
    state.emailAddress = client.emailAddress;
    return ProjectFile::save (file, master.disc, state);
}
} // namespace

// A missing report fails. An image without checksums passes, and one with checksums passes only
// when they all match.
bool Commands::studioImageMayGo (const CommandContext& context, const juce::File& image)
{
    context.ui.nameNextJob ("verify", "Verifying the checksums");
    const auto report = DDPChecksums::verify (image, nullptr);
    if (! report.has_value())
        return false;
    if (report->hasChecksums() && ! report->allMatch())
    {
        context.ui.showError (DDPChecksums::mismatchText + "\n\n" + report->describe());
        return false;
    }
    return true;
}

CommandResult Commands::deliver (const CommandContext& context)
{
    const auto& given = context.options.delivery;
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    ClientDetails client { master.state.jobNumber, master.state.serverNumber, master.state.emailAddress };
    // The job details start from the master's state, then --job is parsed over them and a
    // non-empty --email replaces the address.
    ClientInformation::parseJobText (juce::String (given.job), client);
    if (! given.email.empty())
        client.emailAddress = juce::String (given.email);

    // --agree is checked before the settings are changed or anything is uploaded.
    if (! given.agree)
    {
        context.ui.showError ("The master is only sent when you agree to the acknowledgement: add --agree (tavlo "
                              "deliver --help shows its text).");
        return failedWith();
    }
    if (! applyServerOptions (context))
        return failedWith();
    if (! PlantServer::fromSettings().isConfigured())
    {
        context.ui.showError ("No plant server is set: give --server or set ftphost in the settings.");
        return failedWith();
    }

    // Without a burned test CD, the user must choose Ignore to go on; Cancel fails the delivery.
    if (! master.state.testCdBurned
        && ! context.ui.askOkCancel (
            MessageIcon::warning, "Warning!",
            "You have chosen to skip Step 2. We strongly advise you to either burn a test CD or preview your loaded master before proceeding.",
            juce::translate ("Ignore"), juce::translate ("Cancel")))
        return failedWith();

    // The project runs the jobs and keeps the rules of its stages, as in the window.
    Project project (static_cast<MasterType> (master.state.masterType), Project::ScratchAudio::leftAlone);
    // The saved stage is restored so that recordDelivery moves on from where the project was.
    project.restoreStage (master.state.stage, master.state.testCdBurned);
    if (master.getImageFolder() != juce::File() && ! studioImageMayGo (context, master.getImageFolder()))
        return failedWith();

    const auto report = preflightOf (context, master);
    if (! report.has_value() || ! preflightAllows (context, *report))
        return failedWith();

    // One cipher serves both the export and the upload.
    const auto cipher = DDPCipher::makeRunCipher();
    MasterUpload upload (*cipher, project);
    // The job number is also the remote folder and names the preflight file. Example: job 1234
    // gives 1234-preflight.txt.
    const auto& job = client.jobNumber;
    if (! sendMaster (context, master, project, upload, *cipher, job)
        || ! upload.deliverBeside (job, job + "-preflight.txt", report->toText ("Preflight of " + job)))
        return failedWith();

    result.data->setProperty ("job", job);
    if (given.noNotify)
        return result; // the plant has not been told: the project is not delivered yet
    // The plant is told before the project file is written, so a failed notification leaves the
    // project unrecorded.
    if (! upload.tellThePlant (client) || ! recordDelivery (context, master, project, client))
        return failedWith();
    return result;
}
