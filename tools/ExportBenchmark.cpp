// Exports a generated 80-minute disc of 20 WAV tracks as a DDP image through CDItem::exportDDP, and in the same
// run times the plain baseline: the same source bytes copied into one file and checksummed by md5sum. Prints both
// times, their ratio and the peak memory of the process.
//   build/src/tavlo_export_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                         (default: the temporary folder) and is removed at the
//                                                         end; rounds of baseline and export (default 3), the best
//                                                         time of each counts
#include "formats/DDPCipher.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchmarkDisc.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;

// The baseline: every source byte copied into one file, then md5sum over that file.
void baseline (const juce::Array<juce::File>& sources, const juce::File& target)
{
    {
        juce::FileOutputStream out (target, 1 << 20);
        std::vector<char> buffer ((size_t) 1 << 20);
        for (const auto& source : sources)
        {
            juce::FileInputStream in (source);
            for (int got; (got = in.read (buffer.data(), (int) buffer.size())) > 0;)
                out.write (buffer.data(), (size_t) got);
        }
    }

    juce::ChildProcess md5sum;
    md5sum.start (juce::StringArray { "md5sum", target.getFullPathName() });
    const auto digest = md5sum.readAllProcessOutput();
    md5sum.waitForProcessToFinish (60000);
    std::printf ("  md5sum: %s", digest.toRawUTF8());
}

int run (const juce::File& work, int rounds)
{
    const auto sources = work.getChildFile ("sources"), output = work.getChildFile ("ddp");

    HeadlessInteraction ui;
    CDItem disc;
    const auto files = BenchmarkDisc::makeEightyMinutes (disc, sources);
    if (files.isEmpty())
        return 2;

    // Rounds in turn, the best of each kept: the machine may be busy with other work meanwhile.
    const auto cipher = DDPCipher::makeRunCipher();
    Times baselineBest, exportBest;
    auto exported = true;
    double peakBeforeExport = 0.0;

    for (int round = 1; round <= rounds; ++round)
    {
        std::printf ("Round %d of %d\n  baseline: copy and md5sum...\n", round, rounds);
        baselineBest.keepBest (measure ([&] { baseline (files, work.getChildFile ("all-sources.bin")); }));
        work.getChildFile ("all-sources.bin").deleteFile();
        if (round == 1)
            peakBeforeExport = peakMegabytes();

        std::printf ("  export...\n");
        output.deleteRecursively();
        output.createDirectory();
        exportBest.keepBest (
            measure ([&] { exported = disc.exportDDP (output.getFullPathName(), false, cipher.get()) && exported; }));
    }

    // The checksum the export took while writing is that of the file it wrote.
    const auto image = output.getChildFile ("IMAGE.DAT");
    juce::ChildProcess md5sum;
    md5sum.start (juce::StringArray { "md5sum", image.getFullPathName() });
    const auto imageDigest = md5sum.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
    const auto checksums = output.getChildFile ("MD5-Checksum.md5").loadFileAsString();
    const auto digestMatches = checksums.contains (imageDigest + " *IMAGE.DAT\r\n");
    std::printf ("\nImage: %lld bytes, md5sum %s: %s\n", (long long) image.getSize(), imageDigest.toRawUTF8(),
                 digestMatches ? "the same as in MD5-Checksum.md5" : "DIFFERENT from MD5-Checksum.md5");

    const auto met = printComparison (rounds, { "Baseline (copy + md5sum)", baselineBest },
                                      { { "Export", exportBest } }, peakBeforeExport, "export");
    return verdict (exported && digestMatches && ui.getMessages().isEmpty() && met);
}
} // namespace

int main (int argc, char** argv) { return BenchmarkDisc::runWithSettings (argc, argv, "tavlo-export-benchmark-", run); }
