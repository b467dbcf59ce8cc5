// Exports the approval page of a generated 80-minute disc of 20 WAV tracks (finished as a DDP image first, as the
// program does), and in the same run encodes the same audio image with `flac -5`. Prints the median and best times
// of both, their ratio and the peak memory of the process, and checks that the page's FLAC file decodes to the
// audio image (flac -d against the image's bytes).
//   build/src/tavlo_approval_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                           (default: the temporary folder) and is removed at the
//                                                           end; rounds of flac and export (default 3)
#include "formats/ApprovalPageExport.h"
#include "formats/DDPCipher.h"

#include <cstdio>

#include "BenchmarkDisc.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;

// The page's audio decoded by the flac tool is the audio image, byte for byte.
bool checkPageAudio (const juce::File& page, const juce::File& image, const juce::File& scratch)
{
    const auto raw = scratch.getChildFile ("decoded.raw");
    const auto decoded =
        timeTool ({ "flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                    raw.getFullPathName(), page.getChildFile (ApprovalPage::audioName).getFullPathName() });
    const auto same = md5Of (raw, 0) == md5Of (image, 0);
    std::printf ("    %s: %lld bytes, decoded by flac in %.1f s: %s\n", ApprovalPage::audioName.toRawUTF8(),
                 (long long) page.getChildFile (ApprovalPage::audioName).getSize(), decoded.wall,
                 same ? "the audio image's bytes" : "DIFFERENT from the audio image");
    raw.deleteFile();
    return same;
}

int run (const juce::File& work, int rounds)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto sources = work.getChildFile ("sources"), set = work.getChildFile ("ddp");
    const auto page = work.getChildFile ("page"), flacOutput = work.getChildFile ("flac-5.flac");

    HeadlessInteraction ui;
    CDItem disc;
    if (BenchmarkDisc::makeEightyMinutes (disc, sources).isEmpty())
        return 2;

    // The master as the program finishes it: written as a DDP image, then read back from it.
    std::printf ("Finishing the master as a DDP image...\n");
    const auto cipher = DDPCipher::makeRunCipher();
    CDItem master;
    if (! set.createDirectory() || ! disc.exportDDP (set.getFullPathName(), false, cipher.get())
        || ! master.importDDP (set, cipher.get()))
        return 2;
    sources.deleteRecursively();
    DiscNumbering::renumber (master);
    const auto image = set.getChildFile (ApprovalPage::audioImageOf (master));
    const auto sums = MasterChecksums::of (set, image.getFileName());
    if (! sums.has_value())
        return 2;
    const auto described = ApprovalPage::describe (master, *sums, "4711", "Benchmark", nullptr);

    std::optional<double> peakBeforeExport;
    const auto exportStep = [&] (int) -> std::optional<Times>
    {
        if (! peakBeforeExport)
            peakBeforeExport = peakMegabytes();
        ApprovalPageExport job (described, set, page, false);
        const auto times = measure (
            [&]
            {
                job.start();
                job.waitUntilEnded();
            });
        if (! job.succeeded())
        {
            std::printf ("    %s\n", job.getFailure().toRawUTF8());
            return std::nullopt;
        }
        return checkPageAudio (page, image, work) ? std::optional<Times> (times) : std::nullopt;
    };

    const auto flacStep = [&] (int) -> std::optional<Times>
    {
        const auto times = timeTool ({ "flac", "-5", "-s", "-f", "--force-raw-format", "--endian=little",
                                       "--sign=signed", "--channels=2", "--bps=16", "--sample-rate=44100", "-o",
                                       flacOutput.getFullPathName(), image.getFullPathName() });
        std::printf ("    flac -5: %lld bytes\n", (long long) flacOutput.getSize());
        return flacOutput.existsAsFile() ? std::optional<Times> (times) : std::nullopt;
    };

    Rounds comparison;
    comparison.side ({ flacOutput }, { { "flac -5", flacStep } }).side ({ page }, { { "approval page", exportStep } });
    if (! comparison.run (rounds))
        return verdict (false);

    std::printf ("\n");
    const auto met = printRounds (rounds, { "flac -5 of the audio image", comparison["flac -5"] },
                                  { { "Approval page export", comparison["approval page"] } },
                                  peakBeforeExport.value_or (0.0), "export", 1.2);
    return verdict (met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkDisc::runWithSettings (argc, argv, "tavlo-approval-benchmark-", run);
}
