// Uploads a generated 80-minute DDP set (its control files kept enciphered, as the export leaves
// them) through the program's FTP delivery to two loopback FTP servers, the tests' pyftpdlib server
// and ProFTPD, and in the same run the same plain files with the curl command-line tool. The
// servers run at normal priority; this process (and so curl) lowers its own once they are up.
// Prints, per server, the median and best times of both, their ratios (the target holds for the
// delivery's sending, its check aside), the part of the delivery's time that checking the files on
// the server took (ProFTPD's HASH; on pyftpdlib, which has no hash command, the size, and in a
// round of its own every file read back), and the peak memory of this process, and checks every
// delivered set with md5sum -c.
//   build/src/tavlo_upload_benchmark [folder [rounds]]    the generated data (about 2.6 GB with the
//                                                         server's copies) goes to a new folder inside
//                                                         folder (default: the temporary folder) and is
//                                                         removed at the end; rounds of curl and
//                                                         delivery (default 3), in turn, the order
//                                                         alternating
#include "formats/DDPCipher.h"
#include "upload/DeliverJob.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#include "BenchmarkSupport.h"

namespace
{
constexpr juce::int64 imageBytes = (juce::int64) 80 * 60 * 75 * 2352;
const juce::StringArray controlFiles { "DDPID", "DDPMS", "PQDESCR" };
using namespace BenchmarkSupport;

// Prints each status of the delivery once (not the running speed), with the time since it
// started, and notes when the check on the server began. Replaces what the job folder holds.
class ConsoleProgress : public Job::Watcher, public SilentUserInteraction
{
public:
    void statusChanged (Job&, const juce::String& text) override
    {
        if (text.endsWith (" left"))
            return;
        if (text.startsWith ("Checking"))
            checkStarted = secondsSince (start);
        std::printf ("    %6.2f s  %s\n", secondsSince (start), text.toRawUTF8());
    }
    void progressChanged (Job&, double) override {}
    bool askOkCancel (MessageIcon, const juce::String&, const juce::String&, const juce::String&,
                      const juce::String&) override
    {
        return true;
    }

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double checkStarted = 0.0;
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

// A loopback FTP server of the tests' (tests/support/servers), started at this process's priority.
struct Server
{
    juce::String name, script;
    juce::File root;
    juce::ChildProcess process;
    int port = 0;

    bool start (const juce::File& work)
    {
        root = work.getChildFile (name + "-root");
        root.createDirectory();
        const auto portFile = work.getChildFile (name + ".port");
        process.start ({ "/usr/bin/python3", juce::String (TAVLO_SOURCE_FOLDER) + "/tests/support/servers/" + script,
                         "--root", root.getFullPathName(), "--port-file", portFile.getFullPathName() },
                       0);
        for (int waited = 0; waited < 15000 && ! portFile.existsAsFile(); waited += 20)
            juce::Thread::sleep (20);
        port = portFile.loadFileAsString().getIntValue();
        return port > 0;
    }
};

bool deliveredIntact (const Server& server, const juce::String& folder)
{
    juce::String check;
    const auto passed = runTool ({ "sh", "-c", "cd \"$1\" && md5sum -c --quiet MD5-Checksum.md5", "sh",
                                   server.root.getChildFile (folder).getFullPathName() },
                                 &check)
                        == 0;
    if (! passed)
        std::printf ("  md5sum -c failed in the server's folder:\n%s", check.toRawUTF8());
    return passed;
}

// The set through the program's delivery into the server's folder "app"; nothing when it failed.
// Adds what checking the files on the server took to checks.
std::optional<Times> deliver (const Server& server, const DeliverySet& set, const juce::BlowFish& cipher, bool readBack,
                              Samples& checks)
{
    PlantServer plant;
    plant.host = "127.0.0.1";
    plant.port = server.port;
    plant.user = "plant";
    plant.password = "secret";
    plant.explicitTLS = false;
    plant.readBack = readBack;

    ConsoleProgress progress;
    DeliverJob delivery (plant, set, "app", &cipher);
    delivery.setWatcher (&progress);
    const auto times = measure (
        [&]
        {
            delivery.start (nullptr, &progress);
            delivery.waitUntilEnded();
        });
    const auto checking = times.wall - progress.checkStarted;
    std::printf ("    checked by %s: %.2f s\n", delivery.getCheck().describe().toRawUTF8(), checking);
    checks.rounds.push_back ({ checking, 0.0 });

    if (delivery.getResult() != JobResult::succeeded)
    {
        std::printf ("  delivery failed: %s\n", delivery.getProblem().toRawUTF8());
        return std::nullopt;
    }
    return deliveredIntact (server, "app") ? std::optional<Times> (times) : std::nullopt;
}

// curl and the delivery to one server, in rounds; the figures against curl and the check's cost.
bool compare (const juce::String& title, const Server& server, const juce::File& plain, const DeliverySet& set,
              const juce::BlowFish& cipher, bool readBack, int rounds, double& peakBefore)
{
    Samples checks;
    Rounds comparison;
    comparison
        .side ({ server.root.getChildFile ("curl") },
               { Step { "curl",
                        [&] (int) -> std::optional<Times>
                        {
                            const auto times =
                                timeTool ({ "curl", "-sS", "--ftp-create-dirs", "-T",
                                            plain.getFullPathName()
                                                + "/{IMAGE.DAT,CDTEXT.BIN,DDPID,DDPMS,PQDESCR,MD5-Checksum.md5}",
                                            "ftp://plant:secret@127.0.0.1:" + juce::String (server.port) + "/curl/" });
                            if (peakBefore == 0.0)
                                peakBefore = peakMegabytes();
                            return times;
                        } } })
        .side ({ server.root.getChildFile ("app") },
               { Step { "Tavlo delivery", [&] (int) { return deliver (server, set, cipher, readBack, checks); } } });

    std::printf ("\n%s\n", title.toRawUTF8());
    if (! comparison.run (rounds))
        return false;

    // The target holds for sending the files, as curl does; the check on the server, which curl
    // does not do, is reported on its own (the CPU time is the whole delivery's in both lines).
    const auto& delivered = comparison["Tavlo delivery"];
    Samples sending;
    for (size_t i = 0; i < delivered.rounds.size() && i < checks.rounds.size(); ++i)
        sending.rounds.push_back ({ delivered.rounds[i].wall - checks.rounds[i].wall, delivered.rounds[i].cpu });

    const auto met = printRounds (rounds, { "curl", comparison["curl"] },
                                  { { "Tavlo delivery, sending", sending }, { "Tavlo delivery, checked", delivered } },
                                  peakBefore, "delivery", 1.2);
    std::printf ("Checking the files on the server took, of the delivery: median %.2f s, best %.2f s\n",
                 checks.median().wall, checks.best().wall);
    return met;
}

int run (const juce::File& work, int rounds)
{
    const auto stored = work.getChildFile ("stored"), plain = work.getChildFile ("plain");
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

    Server servers[] { { "pyftpdlib", "ftp_server.py", {}, {}, 0 }, { "ProFTPD", "proftpd_server.py", {}, {}, 0 } };
    for (auto& server : servers)
        if (! server.start (work))
        {
            std::printf ("The %s server did not start\n", server.name.toRawUTF8());
            return 2;
        }

    // The servers keep their priority; the measured side (this process and curl) gives way to
    // everything else on the machine.
    setpriority (PRIO_PROCESS, 0, 10);

    double peakBefore = 0.0;
    bool passed = true;
    for (auto& server : servers)
        passed = compare ("To " + server.name + ":", server, plain, *set, *cipher, false, rounds, peakBefore) && passed;

    // Without a hash command, the setting that reads every file back: its cost on its own.
    const auto readBack = compare ("To pyftpdlib, every file read back (ftpverify readback):", servers[0], plain, *set,
                                   *cipher, true, 1, peakBefore);

    for (auto& server : servers)
        server.process.kill();
    return verdict (passed && readBack);
}
} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-upload-benchmark-", run);
}
