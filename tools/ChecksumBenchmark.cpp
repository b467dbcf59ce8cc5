// Verifies a generated 80-minute plain DDP set against the checksum file md5sum wrote for it, and in the same run
// times md5sum -c on the same files. Prints both times and their ratio.
//   build/src/tavlo_checksum_benchmark [folder [rounds]]    the set goes to a new folder inside folder (default: the
//                                                           temporary folder) and is removed at the end; rounds of
//                                                           md5sum -c and verification (default 3), the best counts
#include "formats/DDPChecksums.h"

#include <chrono>
#include <cstdio>

namespace
{
constexpr juce::int64 imageBytes = (juce::int64) 80 * 60 * 75 * 2352;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

struct Silent : JobProgress
{
    void setProgress (double) override {}
    void setStatusMessage (const juce::String&) override {}
    bool shouldExit() const override { return false; }
};

int run (const juce::StringArray& command, const juce::File& folder)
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
    return run ({ "md5sum", "-b", "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT", ">", "checksum.md5" }, set) == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto parent = argc > 1 ? juce::File (argv[1]) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto rounds = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 3;
    const auto set = parent.getNonexistentChildFile ("tavlo-checksum-benchmark", "", false);
    set.createDirectory();

    if (! makeSet (set))
    {
        std::printf ("The set could not be written in %s\n", set.getFullPathName().toRawUTF8());
        set.deleteRecursively();
        return 1;
    }

    double md5sumBest = 1.0e9, verifyBest = 1.0e9;
    bool allOk = true;
    for (int round = 1; round <= rounds; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        allOk = run ({ "md5sum", "-c", "--quiet", "checksum.md5" }, set) == 0 && allOk;
        const auto md5sumTime = secondsSince (start);

        start = std::chrono::steady_clock::now();
        DDPChecksums::Verification verification (set, nullptr);
        Silent progress;
        verification.runJob (progress);
        const auto verifyTime = secondsSince (start);
        allOk = verification.getReport().allMatch() && allOk;

        std::printf ("Round %d: md5sum -c %.2f s, verification %.2f s\n", round, md5sumTime, verifyTime);
        md5sumBest = juce::jmin (md5sumBest, md5sumTime);
        verifyBest = juce::jmin (verifyBest, verifyTime);
    }

    std::printf ("\nBest of %d rounds: md5sum -c %.2f s, verification %.2f s, ratio %.2f (target at most 1.10)%s\n",
                 rounds, md5sumBest, verifyBest, verifyBest / md5sumBest, allOk ? "" : "  -- A CHECK FAILED");
    set.deleteRecursively();
    return allOk ? 0 : 1;
}
