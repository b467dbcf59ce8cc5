// Exports a generated 80-minute disc as a plain DDP image, verifies it and burns it as a test CD onto the
// disc-image recorder, once in this process as the window runs the jobs (CDItem::exportDDP and DDPChecksums::verify
// behind the user interaction; for the test CD the window's step: the preflight's figures, the disc check and the
// burn job with its read-back) and once through the command line (tavlo export, tavlo verify and tavlo burn as child
// processes, on the same project file), in alternating order. Prints the median and best times of each and the
// command line's ratios (target: at most 1.05 times the job in the process, best of each).
//   build/src/tavlo_cli_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                      (default: the temporary folder) and is removed at the
//                                                      end; rounds of each side (default 3)
#include "drive/BurnJob.h"
#include "drive/ImageRecorder.h"
#include "editor/DiscCheck.h"
#include "editor/MasterPreflight.h"
#include "formats/DDPChecksums.h"
#include "formats/ProjectFile.h"

#include <cstdio>

#include "BenchmarkDisc.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;

// The command line run to its end, timed; nothing when it failed.
std::optional<Times> timeTavlo (const juce::StringArray& arguments)
{
    auto command = juce::StringArray { TAVLO_CLI_PATH };
    command.addArray (arguments);
    juce::ChildProcess tavlo;
    juce::String said;
    const auto times = measure (
        [&]
        {
            if (tavlo.start (command))
            {
                said = tavlo.readAllProcessOutput();
                tavlo.waitForProcessToFinish (-1); // its CPU time is counted once it has been waited for
            }
        });
    if (tavlo.getExitCode() != 0)
    {
        std::printf ("    tavlo said: %s\n", said.toRawUTF8());
        return std::nullopt;
    }
    return times;
}

// The window's step 2 on a project just opened: the preflight's figures, the disc check, then the burn job with
// its read-back onto the recorder.
bool burnAsTheWindowDoes (CDItem& disc, const juce::File& recorder, UserInteraction& ui)
{
    MasterPreflight preflight (disc);
    preflight.tableChanged();
    if (! preflight.waitForFigures ("Preflight") || DiscCheck::check (disc, ui, {}) == 0)
        return false;

    ImageRecorderBackend drives (recorder, false);
    drives.initialize();
    const auto drive = drives.openDevice (0, true);
    BurnJob burn (disc);
    burn.setDrive (*drive, 0);
    return runJob (JobStarter::direct(), burn, {}, ui) == JobResult::succeeded && burn.wasBurned();
}

int run (const juce::File& work, int rounds)
{
    const auto sources = work.getChildFile ("sources"), output = work.getChildFile ("ddp");
    const auto recorder = work.getChildFile ("recorder");
    const auto project = work.getChildFile ("album.tavlo");

    HeadlessInteraction ui;
    CDItem disc;
    if (BenchmarkDisc::makeEightyMinutes (disc, sources).isEmpty()
        || ! ProjectFile::save (project, disc,
                                { 0, "AB12345", 2, "someone@example.com", false, ProjectStage::editing }))
        return 2;

    const auto inProcess = [&] (auto&& job) -> std::optional<Times>
    {
        auto done = false;
        const auto times = measure ([&] { done = job(); });
        if (! done || ! ui.getMessages().isEmpty())
            return std::nullopt;
        return times;
    };

    const auto peakBefore = peakMegabytes();
    Rounds comparison;
    comparison
        .side ({ output, recorder },
               { { "export in the process",
                   [&] (int)
                   {
                       output.createDirectory();
                       return inProcess ([&] { return disc.exportDDP (output.getFullPathName(), false, nullptr); });
                   } },
                 { "verification in the process",
                   [&] (int)
                   {
                       return inProcess (
                           [&]
                           {
                               const auto report = DDPChecksums::verify (output, nullptr);
                               return report.has_value() && report->allMatch();
                           });
                   } },
                 { "test CD in the process",
                   [&] (int) { return inProcess ([&] { return burnAsTheWindowDoes (disc, recorder, ui); }); } } })
        .side ({ output, recorder },
               { { "tavlo export",
                   [&] (int) {
                       return timeTavlo ({ "export", "--quiet", project.getFullPathName(), output.getFullPathName() });
                   } },
                 { "tavlo verify",
                   [&] (int) {
                       return timeTavlo ({ "verify", "--quiet", output.getFullPathName() });
                   } },
                 { "tavlo burn", [&] (int)
                   {
                       return timeTavlo ({ "burn", "--quiet", "--yes", project.getFullPathName(), "--drive",
                                           "image:" + recorder.getFullPathName() });
                   } } });

    if (! comparison.run (rounds))
        return verdict (false);

    std::printf ("\n");
    const auto exportMet = printRounds (rounds, { "Export in the process", comparison["export in the process"] },
                                        { { "tavlo export", comparison["tavlo export"] } }, peakBefore, "export", 1.05);
    std::printf ("\n");
    const auto verifyMet =
        printRounds (rounds, { "Verification in the process", comparison["verification in the process"] },
                     { { "tavlo verify", comparison["tavlo verify"] } }, peakBefore, "export", 1.05);
    std::printf ("\n");
    const auto burnMet = printRounds (rounds, { "Test CD in the process", comparison["test CD in the process"] },
                                      { { "tavlo burn", comparison["tavlo burn"] } }, peakBefore, "export", 1.05);
    return verdict (exportMet && verifyMet && burnMet);
}
} // namespace

int main (int argc, char** argv) { return BenchmarkDisc::runWithSettings (argc, argv, "tavlo-cli-benchmark-", run); }
