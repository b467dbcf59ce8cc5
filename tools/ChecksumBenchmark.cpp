// Verifies a generated 80-minute plain DDP set against the checksum file md5sum wrote for it, and in the same run
// times md5sum -c on the same files. Prints the median and best times of both, their ratio and the peak memory of
// the process.
//   build/src/tavlo_checksum_benchmark [folder [rounds]]    the set goes to a new folder inside folder (default: the
//                                                           temporary folder) and is removed at the end; rounds of
//                                                           md5sum -c and verification (default 3)
#include "formats/VerifyJob.h"

#include <cstdio>

#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;
constexpr juce::int64 imageBytes = (juce::int64) 80 * 60 * 75 * 2352;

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
    const auto set = work.getChildFile ("set");
    if (! set.createDirectory() || ! makeSet (set))
    {
        std::printf ("The set could not be written in %s\n", set.getFullPathName().toRawUTF8());
        return 1;
    }

    std::optional<double> peakBeforeVerification;

    const auto md5sumStep = [&] (int) -> std::optional<Times>
    {
        auto ok = false;
        const auto times = measure ([&] { ok = runTool ({ "md5sum", "-c", "--quiet", "checksum.md5" }, set) == 0; });
        return ok ? std::optional<Times> (times) : std::nullopt;
    };

    const auto verifyStep = [&] (int) -> std::optional<Times>
    {
        if (! peakBeforeVerification)
            peakBeforeVerification = peakMegabytes();
        auto ok = false;
        const auto times = measure (
            [&]
            {
                VerifyJob verification (set, nullptr);
                ok = verification.start (&JobStarter::direct()) && verification.waitUntilEnded()
                     && verification.getResult() == JobResult::succeeded && verification.getReport().allMatch();
            });
        return ok ? std::optional<Times> (times) : std::nullopt;
    };

    // Both only read: nothing is left behind.
    Rounds comparison;
    comparison.side ({}, { { "md5sum -c", md5sumStep } }).side ({}, { { "verification", verifyStep } });

    if (! comparison.run (rounds))
        return verdict (false);

    std::printf ("\n");
    const auto met = printRounds (rounds, { "md5sum -c", comparison["md5sum -c"] },
                                  { { "Verification", comparison["verification"] } },
                                  peakBeforeVerification.value_or (0.0), "verification", 1.1);
    return verdict (met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-checksum-benchmark-", run);
}
