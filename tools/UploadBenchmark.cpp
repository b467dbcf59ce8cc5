// Uploads a generated 80-minute DDP set (its control files kept enciphered, as the export leaves
// them) to the loopback FTP server of the tests through the program's FTP delivery, and in the same
// run the same plain files with the curl command-line tool. Prints both times, their ratio and the
// peak memory of this process, and checks the delivered set with md5sum -c.
//   build/src/tavlo_upload_benchmark [folder [rounds]]    the generated data (about 2.6 GB with the
//                                                         server's copies) goes to a new folder inside
//                                                         folder (default: the temporary folder) and is
//                                                         removed at the end; rounds of curl and
//                                                         delivery (default 3), the best time of each
//                                                         counts
#include "formats/DDPCipher.h"
#include "upload/FTPDelivery.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchmarkSupport.h"

namespace
{
constexpr juce::int64 imageBytes = (juce::int64) 80 * 60 * 75 * 2352;
const juce::StringArray controlFiles { "DDPID", "DDPMS", "PQDESCR" };
using namespace BenchmarkSupport;

// Prints each status of the delivery once, with the time since it started.
class ConsoleProgress : public JobProgress
{
public:
    void setProgress (double) override {}
    void setStatusMessage (const juce::String& text) override
    {
        std::printf ("    %6.2f s  %s\n", secondsSince (start), text.toRawUTF8());
    }
    bool shouldExit() const override { return false; }

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class Listener : public TransferListener
{
};

int runTool (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return -1;
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    process.waitForProcessToFinish (-1);
    return (int) process.getExitCode();
}

// The set in stored/ (control files enciphered) and plain/ (what the plant must receive; the big
// files hard links to the stored ones).
bool makeSet (const juce::File& stored, const juce::File& plain, const juce::BlowFish& cipher)
{
    stored.createDirectory();
    plain.createDirectory();

    {
        juce::FileOutputStream image (stored.getChildFile ("IMAGE.DAT"), 1 << 20);
        std::vector<juce::uint32> block ((1 << 20) / 4);
        juce::uint32 value = 12345;
        for (juce::int64 written = 0; written < imageBytes; written += (juce::int64) block.size() * 4)
        {
            for (auto& word : block)
                word = (value = value * 1664525u + 1013904223u);
            const auto bytes = (size_t) juce::jmin ((juce::int64) block.size() * 4, imageBytes - written);
            if (! image.write (block.data(), bytes))
                return false;
        }
    }
    stored.getChildFile ("CDTEXT.BIN").replaceWithText (juce::String::repeatedString ("CD-Text pack ", 300));

    for (const auto& name : controlFiles)
    {
        const auto text = juce::String::repeatedString (name + " record of the benchmark set ", 40) + "end";
        plain.getChildFile (name).replaceWithText (text);
        juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        DDPCipher::encipher (block.getData(), block.getSize(), cipher);
        stored.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    }

    for (const auto& name : { "IMAGE.DAT", "CDTEXT.BIN" })
        if (runTool (
                { "ln", stored.getChildFile (name).getFullPathName(), plain.getChildFile (name).getFullPathName() })
            != 0)
            return false;

    juce::String digests;
    if (runTool ({ "sh", "-c", "cd \"$1\" && md5sum -b DDPID DDPMS PQDESCR IMAGE.DAT CDTEXT.BIN", "sh",
                   plain.getFullPathName() },
                 &digests)
        != 0)
        return false;
    const auto md5 = digests.replace ("\n", "\r\n");
    return stored.getChildFile ("MD5-Checksum.md5").replaceWithText (md5)
           && plain.getChildFile ("MD5-Checksum.md5").replaceWithText (md5);
}

int run (const juce::File& work, int rounds)
{
    const auto stored = work.getChildFile ("stored"), plain = work.getChildFile ("plain");
    const auto root = work.getChildFile ("server");
    root.createDirectory();
    const auto cipher = DDPCipher::makeRunCipher();

    std::printf ("Generating an 80-minute set (%lld bytes of image) in %s...\n", (long long) imageBytes,
                 work.getFullPathName().toRawUTF8());
    if (! makeSet (stored, plain, *cipher))
    {
        std::printf ("Could not generate the set\n");
        return 2;
    }

    juce::String problem;
    const auto set = DeliverySet::fromChecksumFile (stored, "MD5-Checksum.md5", controlFiles, problem);
    if (! set.has_value())
    {
        std::printf ("%s\n", problem.toRawUTF8());
        return 2;
    }

    const auto portFile = work.getChildFile ("port");
    juce::ChildProcess server;
    server.start ({ "/usr/bin/python3", juce::String (TAVLO_SOURCE_FOLDER) + "/tests/support/servers/ftp_server.py",
                    "--root", root.getFullPathName(), "--port-file", portFile.getFullPathName() },
                  0);
    for (int waited = 0; waited < 15000 && ! portFile.existsAsFile(); waited += 20)
        juce::Thread::sleep (20);
    const auto port = portFile.loadFileAsString().getIntValue();
    if (port <= 0)
    {
        std::printf ("The FTP server did not start\n");
        return 2;
    }

    PlantServer plant;
    plant.host = "127.0.0.1";
    plant.port = port;
    plant.user = "plant";
    plant.password = "secret";
    plant.explicitTLS = false;

    Times curlBest, appBest;
    bool delivered = true;
    double peakBeforeDelivery = 0.0;
    for (int round = 1; round <= rounds; ++round)
    {
        std::printf ("Round %d of %d\n  curl...\n", round, rounds);
        root.getChildFile ("curl").deleteRecursively();
        int curlResult = 0;
        curlBest.keepBest (measure (
            [&]
            {
                curlResult =
                    runTool ({ "curl", "-sS", "--ftp-create-dirs", "-T",
                               plain.getFullPathName() + "/{IMAGE.DAT,CDTEXT.BIN,DDPID,DDPMS,PQDESCR,MD5-Checksum.md5}",
                               "ftp://plant:secret@127.0.0.1:" + juce::String (port) + "/curl/" });
            }));
        root.getChildFile ("curl").deleteRecursively();
        if (curlResult != 0)
            std::printf ("  curl failed: %d\n", curlResult);
        if (round == 1)
            peakBeforeDelivery = peakMegabytes();

        std::printf ("  delivery...\n");
        root.getChildFile ("app").deleteRecursively();
        Listener listener;
        FTPDelivery delivery (plant, *set, "app", cipher.get(), listener);
        ConsoleProgress progress;
        appBest.keepBest (measure ([&] { delivery.runJob (progress); }));
        if (delivery.getResult() != FTPDelivery::Result::delivered)
        {
            std::printf ("  delivery failed: %s\n", delivery.getProblem().toRawUTF8());
            delivered = false;
        }
    }

    juce::String check;
    const auto checked = runTool ({ "sh", "-c", "cd \"$1\" && md5sum -c MD5-Checksum.md5", "sh",
                                    root.getChildFile ("app").getFullPathName() },
                                  &check)
                         == 0;
    std::printf ("\nmd5sum -c in the server's folder:\n%s", check.toRawUTF8());
    server.kill();

    const auto met = printComparison (rounds, { "curl", curlBest }, { { "Tavlo delivery", appBest } },
                                      peakBeforeDelivery, "delivery", 1.2);
    return verdict (delivered && checked && met);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-upload-benchmark-", run);
}
