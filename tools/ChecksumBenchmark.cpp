// Verifies a generated 80-minute plain DDP set against the checksum file md5sum wrote for it, and in the same run
// times md5sum -c on the same files. Prints both times, their ratio and the peak memory of the process.
//   build/src/tavlo_checksum_benchmark [folder [rounds]]    the set goes to a new folder inside folder (default: the
//                                                           temporary folder) and is removed at the end; rounds of
//                                                           md5sum -c and verification (default 3), the best counts
#include "formats/DDPChecksums.h"

#include <cstdio>

#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;
constexpr juce::int64 imageBytes = (juce::int64) 80 * 60 * 75 * 2352;

struct Silent : JobProgress
{
    void setProgress (double) override {}
    void setStatusMessage (const juce::String&) override {}
    bool shouldExit() const override { return false; }
};

int runTool (const juce::StringArray& command, const juce::File& folder)
{
    juce::ChildProcess process;
    const auto line = "cd '" + folder.getFullPathName() + "' && " + command.joinIntoString (" ");
    if (! process.start (juce::StringArray { "sh", "-c", line }))
        return -1;
    process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    return (int) process.getExitCode();
}

bool makeSet (const juce::File& set)
{
    std::printf ("Writing an 80-minute image (%lld bytes)...\n", (long long) imageBytes);
    juce::FileOutputStream image (set.getChildFile ("IMAGE.DAT"));
    juce::HeapBlock<char> block (1 << 20);
    juce::Random random (17);
    for (juce::int64 done = 0; done < imageBytes; done += 1 << 20)
    {
        random.fillBitsRandomly (block.get(), 1 << 20);
        if (! image.write (block.get(), (size_t) juce::jmin ((juce::int64) 1 << 20, imageBytes - done)))
            return false;
    }
    image.flush();

    for (const auto* name : { "DDPID", "DDPMS", "PQDESCR" })
        set.getChildFile (name).replaceWithText (juce::String::repeatedString (" ", 128), false, false, nullptr);
    return runTool ({ "md5sum", "-b", "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT", ">", "checksum.md5" }, set) == 0;
}

int run (const juce::File& work, int rounds)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto set = work.getChildFile ("set");
    if (! set.createDirectory() || ! makeSet (set))
    {
        std::printf ("The set could not be written in %s\n", set.getFullPathName().toRawUTF8());
        return 1;
    }

    Times md5sumBest, verifyBest;
    bool allOk = true;
    double peakBeforeVerification = 0.0;
    for (int round = 1; round <= rounds; ++round)
    {
        const auto md5sum = measure (
            [&] {
                allOk = runTool ({ "md5sum", "-c", "--quiet", "checksum.md5" }, set) == 0 && allOk;
            });
        if (round == 1)
            peakBeforeVerification = peakMegabytes();

        const auto verify = measure (
            [&]
            {
                DDPChecksums::Verification verification (set, nullptr);
                Silent progress;
                verification.runJob (progress);
                allOk = verification.getReport().allMatch() && allOk;
            });

        std::printf ("Round %d: md5sum -c %.2f s, verification %.2f s\n", round, md5sum.wall, verify.wall);
        md5sumBest.keepBest (md5sum);
        verifyBest.keepBest (verify);
    }

    std::printf ("\n%s", allOk ? "" : "A CHECK FAILED\n");
    const auto met = printComparison (rounds, { "md5sum -c", md5sumBest }, { { "Verification", verifyBest } },
                                      peakBeforeVerification, "verification", 1.1);
    return verdict (allOk && met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-checksum-benchmark-", run);
}
