// Burns a generated disc of about 80 minutes (8 WAV tracks of odd lengths) onto the disc-image recorder at full
// speed through the burn job that the "Burn CD" window runs: the temporary file rendered, the session recorded,
// read back and compared. In the same run it times the plain baseline: `cp` of the source files and of the recorded BIN,
// the bytes a burner has to move at the least. Prints the median and best times of rendering + recording and of the
// whole run, their ratios to the baseline and the peak memory of the process.
//   build/src/tavlo_burn_benchmark [folder [rounds]]    the generated data (about 3.4 GB at most) goes to a new
//                                                       folder inside folder (default: the temporary folder) and is
//                                                       removed at the end; rounds of burn and baseline (default 3)
// It needs no display.
#include "app/StoredSettings.h"
#include "drive/BurnJob.h"
#include "drive/ImageRecorder.h"
#include "editor/DiscNumbering.h"

#include <cstdio>
#include <vector>

#include "BenchmarkAudio.h"
#include "BenchmarkInteraction.h"
#include "BenchmarkSupport.h"

namespace
{
using juce::int64;
using namespace BenchmarkSupport;

constexpr int pauseBlocks = 150;
constexpr int blockBytes = 2352;
const juce::String finished = "Ready!: Finished burning the CD.\r\n\r\nBefore uploading the master make sure you "
                              "listen the whole CD through for any problems.";

// Eight tracks of different lengths, each ending inside a frame, that with the pregap and the pauses
// between them make a disc of 79.5 minutes.
std::vector<int64> trackLengths()
{
    constexpr int weights[] = { 9, 7, 11, 8, 10, 6, 12, 9 };
    constexpr int trackCount = (int) std::size (weights);
    const int64 audioSamples = (int64) (79.5 * 60 * BenchmarkAudio::cdRate) - (int64) trackCount * pauseBlocks * 588;

    int weightSum = 0;
    for (auto weight : weights)
        weightSum += weight;

    std::vector<int64> lengths;
    for (int i = 0; i < trackCount; ++i)
        lengths.push_back (audioSamples * weights[i] / weightSum - 131 * (i + 1));
    return lengths;
}

// The times a burn took: rendering and recording (until the read-back starts) and the whole run.
struct BurnTimes
{
    Times renderAndRecord, whole;
};

// Prints each status of the burn with the time it came, and notes when the read-back started.
class StatusClock : public Job::Watcher
{
public:
    void statusChanged (Job&, const juce::String& text) override
    {
        if (text == status)
            return;
        status = text;
        std::printf ("  %6.2f s (CPU %5.2f s)  %s\n", secondsSince (start), cpuSeconds() - cpuBefore,
                     status.toRawUTF8());
        if (status.startsWith ("Reading back") && ! untilReadBack)
            untilReadBack = Times { secondsSince (start), cpuSeconds() - cpuBefore };
    }
    void progressChanged (Job&, double) override {}

    Times now() const { return { secondsSince (start), cpuSeconds() - cpuBefore }; }

    const double cpuBefore = cpuSeconds();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    juce::String status;
    std::optional<Times> untilReadBack;
};

// The job's whole run, from its start until its end has been reported, as the window runs it.
std::optional<BurnTimes> burnThroughJob (CDItem& disc, const juce::File& recorder, UserInteraction& ui)
{
    ImageRecorderBackend drives (recorder, false);
    drives.initialize();
    const auto drive = drives.openDevice (0, true);
    if (! drive->hasDisc() || ! drive->isBlank())
    {
        std::printf ("  the recorder has no blank disc\n");
        return std::nullopt;
    }

    BurnJob burn (disc);
    burn.setDrive (*drive, 0);
    StatusClock clock;
    burn.setWatcher (&clock);
    if (! JobStarter::direct().startJob (burn) || ! burn.waitUntilEnded())
        return std::nullopt;
    const auto whole = clock.now();
    burn.setWatcher (nullptr);
    burn.report (ui);

    // The rendered file is its header, the disc's first pause and the recorded image (the read-back
    // compared the bytes).
    const auto rendered = burn.getTemporaryFolder().getChildFile ("_tempaudio.wav").getSize();
    const auto bin = recorder.findChildFiles (juce::File::findDirectories, false, "TestCD *");
    if (! burn.wasBurned() || ! clock.untilReadBack || bin.size() != 1
        || bin[0].getChildFile ("TestCD.bin").getSize() + 44 + pauseBlocks * blockBytes != rendered)
    {
        std::printf ("  the burn failed\n");
        return std::nullopt;
    }
    return BurnTimes { *clock.untilReadBack, whole };
}

// Track 1's samples sit in the BIN behind its pregap, byte for byte as in its WAV file.
bool firstTrackMatches (const juce::File& bin, const juce::File& track, int64 samples)
{
    const auto header = track.getSize() - samples * 4;
    return md5Of (bin, 0, samples * 4) == md5Of (track, header, samples * 4);
}

int run (const juce::File& work, int rounds)
{
    const auto lengths = trackLengths();
    const auto files = BenchmarkAudio::writeTracks (work.getChildFile ("sources"), lengths);
    if (files.isEmpty())
        return 2;

    const auto recorder = work.getChildFile ("recorder"), copies = work.getChildFile ("copies");
    const auto recordedBin = work.getChildFile ("recorded.bin");
    auto& props = StoredSettings::getInstance()->getProps();
    props.setValue ("defaultpause", pauseBlocks);
    props.setValue ("indexoffset", juce::var (0));

    CDItem disc;
    int row = disc.getItemSize();
    for (const auto& file : files)
        disc.addAudioFile (file, row);
    disc.title = "Benchmark Disc";
    disc.performer = "Tavlo";
    const auto length = DiscNumbering::renumber (disc);
    std::printf ("Disc: %d items, %s\n", disc.items.size(), length.toString().toRawUTF8());

    HeadlessInteraction ui;
    Samples renderAndRecord;
    int64 binBytes = 0;
    std::optional<double> peakBeforeBurn;

    // Each burn's BIN is kept outside the recorder, as what the baselines after it copy; the rest of the recorded
    // set is moved aside, to be removed before the next side starts.
    const auto recordedSet = work.getChildFile ("recorded set");
    const auto burnStep = [&] (int) -> std::optional<Times>
    {
        if (! peakBeforeBurn)
            peakBeforeBurn = peakMegabytes();
        ui.clearMessages();
        const auto times = burnThroughJob (disc, recorder, ui);
        if (! times || ui.getMessages().size() != 1
            || ! ui.getMessages()[0].startsWith (finished + "\r\n\r\nRead back: the test CD matches the master."))
            return std::nullopt;

        recorder.findChildFiles (juce::File::findDirectories, false, "TestCD *")[0].moveFileTo (recordedSet);
        const auto bin = recordedSet.getChildFile ("TestCD.bin");
        binBytes = bin.getSize();
        const auto same = firstTrackMatches (bin, files[0], lengths[0]);
        std::printf ("    track 1 %s its source\n", same ? "the same as" : "DIFFERENT from");
        if (! same || ! bin.moveFileTo (recordedBin))
            return std::nullopt;

        renderAndRecord.rounds.push_back (times->renderAndRecord);
        return times->whole;
    };

    juce::StringArray command { "cp" };
    for (const auto& file : files)
        command.add (file.getFullPathName());
    command.add (recordedBin.getFullPathName());
    command.add (copies.getFullPathName());

    const auto cpStep = [&] (int)
    {
        copies.createDirectory();
        return std::optional<Times> (timeTool (command));
    };

    // The burn goes first: the baseline copies its BIN.
    Rounds comparison;
    comparison.side ({ recordedSet }, { { "burn through the job", burnStep } })
        .side ({ copies }, { { "cp of the sources and the BIN", cpStep } });

    if (! comparison.run (rounds))
        return verdict (false);

    int64 sourceBytes = 0;
    for (const auto& file : files)
        sourceBytes += file.getSize();
    std::printf ("\nSources: %lld bytes; BIN: %lld bytes (%lld blocks)\n", (long long) sourceBytes,
                 (long long) binBytes, (long long) (binBytes / blockBytes));

    const auto met = printRounds (
        rounds, { "Baseline (cp of the sources and the BIN)", comparison["cp of the sources and the BIN"] },
        { { "Rendering + recording", renderAndRecord },
          { "Whole burn (with the read-back)", comparison["burn through the job"] } },
        peakBeforeBurn.value_or (0.0), "burn");
    return verdict (met);
}

} // namespace

int main (int argc, char** argv)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, "tavlo-burn-benchmark-",
                                              [] (const juce::File& work, int rounds)
                                              {
                                                  const juce::ScopedJuceInitialiser_GUI gui;
                                                  const auto result = run (work, rounds);
                                                  StoredSettings::deleteInstance();
                                                  return result;
                                              });
}
