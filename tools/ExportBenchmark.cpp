// Exports a generated 80-minute disc of 20 WAV tracks as a DDP image through CDItem::exportDDP, and in the same
// run times the plain baselines: the same source bytes copied into one file, and md5sum of that file. Prints the
// median and best times of each, the export's ratio to the slower baseline and the peak memory of the process,
// and checks the image's line in the checksum file against md5sum.
//   build/src/tavlo_export_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                         (default: the temporary folder) and is removed at the
//                                                         end; rounds of baseline and export (default 3)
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

// The first part of the baseline: every source byte copied into one file, as the export copies them.
void copySources (const juce::Array<juce::File>& sources, const juce::File& target)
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

// md5sum's digest of the file.
juce::String md5sum (const juce::File& file)
{
    juce::ChildProcess md5sum;
    md5sum.start (juce::StringArray { "md5sum", file.getFullPathName() });
    const auto digest = md5sum.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
    md5sum.waitForProcessToFinish (60000);
    return digest;
}

// The checksum the export took while writing is that of the file it wrote.
bool checkImageDigest (const juce::File& output)
{
    const auto image = output.getChildFile ("IMAGE.DAT");
    const auto imageDigest = md5sum (image);
    const auto checksums = output.getChildFile ("MD5-Checksum.md5").loadFileAsString();
    const auto digestMatches = checksums.contains (imageDigest + " *IMAGE.DAT\r\n");
    std::printf ("    image: %lld bytes, md5sum %s: %s\n", (long long) image.getSize(), imageDigest.toRawUTF8(),
                 digestMatches ? "the same as in MD5-Checksum.md5" : "DIFFERENT from MD5-Checksum.md5");
    return digestMatches;
}

int run (const juce::File& work, int rounds)
{
    const auto sources = work.getChildFile ("sources"), output = work.getChildFile ("ddp");
    const auto copy = work.getChildFile ("all-sources.bin");

    HeadlessInteraction ui;
    CDItem disc;
    const auto files = BenchmarkDisc::makeEightyMinutes (disc, sources);
    if (files.isEmpty())
        return 2;

    const auto cipher = DDPCipher::makeRunCipher();
    std::optional<double> peakBeforeExport;

    const auto exportStep = [&] (int) -> std::optional<Times>
    {
        if (! peakBeforeExport)
            peakBeforeExport = peakMegabytes();
        output.createDirectory();
        auto exported = false;
        const auto times = measure ([&] { exported = disc.exportDDP (output.getFullPathName(), false, cipher.get()); });
        if (! exported || ! ui.getMessages().isEmpty() || ! checkImageDigest (output))
            return std::nullopt;
        return times;
    };

    Rounds comparison;
    comparison
        .side ({ copy }, { { "copy of the sources", [&] (int)
                             { return std::optional<Times> (measure ([&] { copySources (files, copy); })); } },
                           { "md5sum of the copy",
                             [&] (int) {
                                 return std::optional<Times> (timeTool ({ "md5sum", copy.getFullPathName() }));
                             } } })
        .side ({ output }, { { "export", exportStep } });

    if (! comparison.run (rounds))
        return verdict (false);

    std::printf ("\n");
    const auto& copying = comparison["copy of the sources"];
    const auto& hashing = comparison["md5sum of the copy"];
    const auto met =
        printRounds (rounds, { "Baseline: the slower of copy and md5sum", Samples::slowerOf (copying, hashing) },
                     { { "Export", comparison["export"] },
                       { "(copy of the sources)", copying },
                       { "(md5sum of the copy)", hashing } },
                     peakBeforeExport.value_or (0.0), "export", 1.05);
    return verdict (met);
}
} // namespace

int main (int argc, char** argv) { return BenchmarkDisc::runWithSettings (argc, argv, "tavlo-export-benchmark-", run); }
