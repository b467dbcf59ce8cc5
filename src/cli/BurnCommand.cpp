#include "cli/Command.h"
#include "cli/MasterInput.h"
#include "drive/BurnJob.h"
#include "drive/DrivePicker.h"
#include "drive/TestCDReport.h"
#include "editor/DiscCheck.h"
#include "editor/ProjectRules.h"

namespace
{
// What the window refuses before it burns: a master burned already.
bool mayBurn (const CommandContext& context, const MasterInput& master)
{
    ProjectSituation situation;
    situation.stage = master.state.stage;
    situation.masterType = static_cast<MasterType> (master.state.masterType);
    situation.testCdBurned = master.state.testCdBurned;
    if (const auto refusal = ProjectRules::refusal (ProjectOperation::burnTestCd, situation); refusal.isNotEmpty())
    {
        context.ui.showError (refusal);
        return false;
    }
    return true;
}

// The questions of the window's preflight before a test CD: errors block only the upload.
bool preflightAllows (const CommandContext& context, const PreflightReport& report)
{
    if (report.allPassed())
        return true;
    return context.ui.askYesNo (
        report.hasErrors() ? juce::String ("The master has errors, which block its upload. Burn a test CD anyway?")
                           : juce::String ("The master has warnings. Do you want to go on?"));
}

// The drive the options name, holding a blank CD; none after saying why.
std::unique_ptr<DrivePicker> blankDrive (const CommandContext& context)
{
    juce::String problem;
    auto picker = DrivePicker::named (DrivePicker::Purpose::burn, juce::String (context.options.drive), problem,
                                      context.options.paced);
    if (picker == nullptr)
    {
        context.ui.showError (problem);
        return nullptr;
    }

    if (const auto state = picker->refresh(); ! state.canStart)
    {
        context.ui.showError ("The drive cannot burn a test CD: " + state.status + ".");
        return nullptr;
    }
    return picker;
}

// A project burned from records its test CD, as the window's step does.
bool saveTestCd (const CommandContext& context, const juce::File& projectFile, MasterInput& master)
{
    master.state.testCdBurned = true;
    if (master.state.stage != ProjectStage::delivered)
        master.state.stage = ProjectStage::testCdBurned;
    if (ProjectFile::save (projectFile, master.disc, master.state))
        return true;
    context.ui.showError ("The project " + projectFile.getFullPathName() + " could not be saved.");
    return false;
}
} // namespace

CommandResult Commands::burn (const CommandContext& context)
{
    MasterInput master;
    auto result = openMaster (context, master, true, true);
    if (result.exitCode != ExitCode::done)
        return result;

    if (! mayBurn (context, master)
        || (master.getImageFolder() != juce::File() && ! studioImageMayGo (context, master.getImageFolder())))
        return failedWith();

    const auto report = preflightOf (context, master);
    if (! report.has_value() || ! preflightAllows (context, *report)
        || DiscCheck::check (master.disc, context.ui, {}) == 0)
        return failedWith();

    const auto picker = blankDrive (context);
    if (picker == nullptr)
        return failedWith();

    BurnJob burn (master.disc);
    burn.setDrive (*picker->getDevice(), context.options.speed > 0 ? context.options.speed : picker->getSpeed());
    context.ui.nameNextJob ("burn", "Burning a test CD");
    runJob (JobStarter::direct(), burn, {}, context.ui);
    burn.showMessages (context.ui);
    if (! burn.wasBurned())
        return failedWith();

    const auto finished = TestCDReport::finished (burn.getReadBack(), burn.getImageFolder());
    context.ui.showMessage (finished.icon, finished.title, finished.message, "OK");
    result.data->setProperty ("image", burn.getImageFolder().getFullPathName());
    result.data->setProperty ("readBack", burn.getReadBack().text);

    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (context.options.master);
    if (context.options.save && MasterInput::kindOf (path) == MasterInput::Kind::project
        && ! saveTestCd (context, path, master))
        return failedWith();
    return result;
}
