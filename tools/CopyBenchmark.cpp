// Copies a generated 80-minute disc image (a CUE sheet of 20 tracks and its BIN) into a project through the
// "Copy CD" dialog, as a user does with a disc image in the image folder, and in the same run times the plain
// baseline: `cp` of the BIN. Prints both times, their ratio and the peak memory of the process.
//   build/src/tavlo_copy_benchmark [folder [rounds]]    the generated data goes to a new folder inside folder
//                                                       (default: the temporary folder) and is removed at the
//                                                       end; rounds of baseline and copy (default 3), the best
//                                                       time of each counts
// It needs a display (scripts/benchmark-copy.sh gives it a virtual one).
#include "app/StoredSettings.h"
#include "drive/RipperDialog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchmarkAudio.h"
#include "BenchmarkSupport.h"

namespace
{
using namespace BenchmarkSupport;
constexpr int trackCount = 20;
constexpr int discBlocks = 80 * 60 * 75;
constexpr int blockBytes = 2352;
constexpr int samplesPerBlock = 588;

// Prints what a user would read; the dialog is driven directly.
class PrintingInteraction : public UserInteraction
{
public:
    void showMessage (MessageIcon, const juce::String& title, const juce::String& text, const juce::String&) override
    {
        std::printf ("  message: %s %s\n", title.toRawUTF8(), text.toRawUTF8());
        ++messages;
    }
    bool askOkCancel (MessageIcon, const juce::String&, const juce::String&, const juce::String&,
                      const juce::String&) override
    {
        return false;
    }
    AlertReply runAlert (const AlertRequest&) override { return {}; }
    juce::Array<juce::File> chooseFilesToOpen (const FileChooserRequest&) override { return {}; }
    juce::File chooseFileToSave (const FileChooserRequest&) override { return {}; }
    juce::File chooseFolder (const FileChooserRequest&) override { return {}; }
    bool runJob (BackgroundJob&, const JobWindowOptions&) override { return false; }
    void runDialog (const DialogRequest&) override {}
    bool openUrl (const juce::URL&) override { return false; }

    std::atomic<int> messages { 0 };

private:
    ScopedUserInteraction installed { *this };
};

bool writeImage (const juce::File& folder)
{
    juce::String sheet ("TITLE \"Benchmark\"\nFILE \"disc.bin\" BINARY\n");
    for (int track = 0; track < trackCount; ++track)
    {
        const int start = track * discBlocks / trackCount;
        sheet << "  TRACK " << juce::String (track + 1).paddedLeft ('0', 2) << " AUDIO\n    INDEX 01 "
              << juce::String::formatted ("%02d:%02d:%02d", start / 4500, start / 75 % 60, start % 75) << "\n";
    }
    if (! folder.getChildFile ("disc.cue").replaceWithText (sheet))
        return false;

    juce::FileOutputStream out (folder.getChildFile ("disc.bin"), 1 << 20);
    std::vector<juce::uint8> block (blockBytes);
    for (juce::int64 sample = 0; sample < (juce::int64) discBlocks * samplesPerBlock; sample += samplesPerBlock)
    {
        for (int i = 0; i < samplesPerBlock; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto value = (juce::uint16) BenchmarkAudio::patternValue (sample + i, channel, 1);
                block[(size_t) (i * 4 + channel * 2)] = (juce::uint8) (value & 0xff);
                block[(size_t) (i * 4 + channel * 2 + 1)] = (juce::uint8) (value >> 8);
            }
        out.write (block.data(), block.size());
    }
    out.flush();
    return out.getStatus().wasOk();
}

// The dialog's whole run, from Start until it has handed the disc over.
bool copyThroughDialog (const juce::File& target)
{
    CDItem disc;
    RipperDialog dialog (&disc, target.getFullPathName());
    auto& selector = dialog.getDriveSelector();
    selector.setSelectedItemIndex (selector.getNumItems() - 1, juce::sendNotificationSync);
    dialog.UpdateDeviceInformation();
    dialog.buttonClicked (&dialog.getStartButton());

    while (! dialog.idle || dialog.isThreadRunning() || (dialog.ripped && disc.items.isEmpty()))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return dialog.ripped && disc.items.size() == trackCount;
}

juce::String md5Of (const juce::File& file, juce::int64 skip)
{
    juce::FileInputStream in (file);
    in.setPosition (skip);
    return juce::MD5 (in).toHexString();
}

int run (const juce::File& work, int rounds)
{
    const auto images = work.getChildFile ("images"), target = work.getChildFile ("project");
    images.createDirectory();
    target.createDirectory();
    StoredSettings::getInstance()->getProps().setValue ("imagerecorderfolder", images.getFullPathName());

    std::printf ("Generating an 80-minute image in %s...\n", images.getFullPathName().toRawUTF8());
    if (! writeImage (images))
        return 2;

    PrintingInteraction ui;
    Times baselineBest, copyBest;
    bool copied = true;
    double peakBeforeCopy = 0.0;
    const auto bin = images.getChildFile ("disc.bin"), copyOfBin = work.getChildFile ("copy.bin");

    for (int round = 1; round <= rounds; ++round)
    {
        std::printf ("Round %d of %d\n  baseline: cp of the BIN...\n", round, rounds);
        baselineBest.keepBest (measure (
            [&]
            {
                juce::ChildProcess cp;
                cp.start (juce::StringArray { "cp", bin.getFullPathName(), copyOfBin.getFullPathName() });
                cp.waitForProcessToFinish (-1);
            }));
        copyOfBin.deleteFile();
        if (round == 1)
            peakBeforeCopy = peakMegabytes();

        std::printf ("  copy through the dialog...\n");
        copyBest.keepBest (measure ([&] { copied = copyThroughDialog (target) && copied; }));
    }
    const auto copyPeak = peakMegabytes();

    // The WAV file holds the BIN's bytes behind its header.
    const auto wav = target.getChildFile ("audio.wav");
    const auto header = wav.getSize() - bin.getSize();
    const auto same = header > 0 && md5Of (wav, header) == md5Of (bin, 0);
    std::printf ("\naudio.wav: %lld bytes, its audio %s the BIN\n", (long long) wav.getSize(),
                 same ? "the same as" : "DIFFERENT from");

    const auto ratio = copyBest.wall / baselineBest.wall;
    std::printf ("Best of %d rounds        wall clock   CPU (user + system, all threads and processes)\n", rounds);
    std::printf ("Baseline (cp of the BIN): %6.2f s    %6.2f s\n", baselineBest.wall, baselineBest.cpu);
    std::printf ("Copy into a project:      %6.2f s    %6.2f s\n", copyBest.wall, copyBest.cpu);
    std::printf ("Ratio:                    %6.2f      %6.2f    (target: at most 1.30)\n", ratio,
                 copyBest.cpu / baselineBest.cpu);
    std::printf ("Peak memory:              %.1f MB (before the first copy %.1f MB; target: under 100 MB)\n", copyPeak,
                 peakBeforeCopy);

    const auto passed = copied && same && ui.messages == 0 && ratio <= 1.3 && copyPeak < 100.0;
    std::printf ("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const auto started = BenchmarkSupport::startRun (argc, argv, "tavlo-copy-benchmark-");
    if (! started)
        return 2;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = run (started->work, started->rounds);
        StoredSettings::deleteInstance();
    }
    started->work.deleteRecursively();
    return result;
}
