// Plays a generated 20-track disc through the preview transport, block by block as an audio device would, on a
// thread of its own (at real-time priority with --fifo), while the read-ahead thread fills its buffers and another
// thread asks for the position as the preview's display does. Measures every block's wall-clock time and the CPU
// time of the rendering thread (its work, told apart from the time it was kept waiting or was preempted), and
// reports every block that missed its samples or differs from the disc; a fixed spin beside each block shows what
// the machine itself takes.
//   build/src/tavlo_transport_benchmark [speed] [--fifo] [--busy N] [--minutes M]
//     speed: times real time (default 1; 0 = as fast as possible); --fifo: the rendering thread at SCHED_FIFO;
//     --busy N: N CPU loops run beside it; --minutes M: tracks that fill M minutes (default: 4-14 s each)
#include "disc/DummyAudioFormat.h"
#include "playback/MultipleAudioTransportSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchmarkAudio.h"
#include "RealTimeProbe.h"

namespace
{
using juce::int64;

using BenchmarkAudio::cdRate;
using BenchmarkAudio::patternValue;
using namespace RealTimeProbe;
constexpr int blockSize = 512;
constexpr int samplesPerFrame = 588;
constexpr int previewReadAhead = 32768;
constexpr int trackCount = 20;
constexpr double workTargetPercent = 2.0;
constexpr int positionPollMs = 40; // the preview's display timer

struct Options
{
    double speed = 1.0;
    bool fifo = false;
    int busyLoops = 0;
    double minutes = 0.0;
};

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;
        if (argument == "--fifo")
            options.fifo = true;
        else if (argument == "--busy" && hasValue)
            options.busyLoops = juce::jmax (0, juce::String (argv[++i]).getIntValue());
        else if (argument == "--minutes" && hasValue)
            options.minutes = juce::jmax (0.0, juce::String (argv[++i]).getDoubleValue());
        else
            options.speed = argument.getDoubleValue();
    }
    return options;
}

float patternSample (int64 sample, int channel, int seed)
{
    return (float) (patternValue (sample, channel, seed) * 65536) * (1.0f / (float) 0x7fffffff);
}

// One record of the playlist: a stretch of a track (seed > 0) or silence (seed 0).
struct Record
{
    int seed;
    int64 start, end, timelineStart;
};

class Playlist
{
public:
    void add (int seed, int64 start, int64 end)
    {
        records.push_back ({ seed, start, end, length });
        length += end - start;
    }

    float expected (int64 position, int channel) const
    {
        auto record = std::upper_bound (records.begin(), records.end(), position,
                                        [] (int64 p, const Record& r) { return p < r.timelineStart; });
        if (record == records.begin() || position >= length)
            return 0.0f;
        --record;
        return record->seed == 0
                   ? 0.0f
                   : patternSample (record->start + position - record->timelineStart, channel, record->seed);
    }

    bool hasSeamIn (int64 from, int64 to) const
    {
        return std::any_of (records.begin(), records.end(),
                            [&] (const Record& r) { return r.timelineStart > from && r.timelineStart < to; });
    }

    std::vector<Record> records;
    int64 length = 0;
};

posSource* silenceRecord (int64 length)
{
    DummyAudioFormat format;
    auto* reader = format.createReaderFor (nullptr, true);
    reader->lengthInSamples = length;
    return new posSource { new juce::AudioFormatReaderSource (reader, true), 0, length };
}

std::vector<int64> trackLengths (double minutes)
{
    juce::Random random (2024);
    std::vector<int64> lengths;
    for (int track = 1; track <= trackCount; ++track)
        lengths.push_back ((int64) random.nextInt ({ 4 * 44100, 14 * 44100 })); // any sample count

    if (minutes > 0.0)
    {
        int64 total = 0;
        for (auto length : lengths)
            total += length;
        const auto scale = minutes * 60.0 * cdRate / (double) total;
        for (auto& length : lengths)
            length = (int64) ((double) length * scale);
    }
    return lengths;
}

// The disc as the preview lays it out: the 2-second pregap, a 2-second pause before every later track, an index
// offset of 10 frames on every fourth track, and every fifth track cut in two at an index point.
bool loadDisc (MultipleAudioTransportSource& transport, Playlist& playlist, juce::TimeSliceThread& previewThread,
               const juce::File& folder, double minutes)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto addSilence = [&] (int64 length)
    {
        transport.addSource (silenceRecord (length), previewReadAhead, &previewThread, cdRate, 1.0);
        playlist.add (0, 0, length);
    };
    const auto addTrack = [&] (const juce::File& file, int seed, int64 start, int64 end)
    {
        auto* reader = formats.createReaderFor (file);
        transport.addSource (new posSource { new juce::AudioFormatReaderSource (reader, true), start, end },
                             previewReadAhead, &previewThread, cdRate, 1.0);
        playlist.add (seed, start, end);
    };

    const auto lengths = trackLengths (minutes);
    const auto files = BenchmarkAudio::writeTracks (folder, lengths);
    if (files.isEmpty())
        return false;

    addSilence (150 * samplesPerFrame);

    for (int track = 1; track <= trackCount; ++track)
    {
        const auto length = lengths[(size_t) track - 1];
        const auto& file = files.getReference (track - 1);

        if (track > 1)
            addSilence (150 * samplesPerFrame);
        if (track % 4 == 0)
            addSilence (10 * samplesPerFrame);

        if (track % 5 == 0)
        {
            const auto indexPoint = (length / 2 / samplesPerFrame) * samplesPerFrame;
            addTrack (file, track, 0, indexPoint);
            addTrack (file, track, indexPoint, length);
        }
        else
        {
            addTrack (file, track, 0, length);
        }
    }
    return true;
}

struct Block
{
    int64 position;
    double wallMs, workMs;
    KernelEvents events;
    bool missed, differs;
};

struct Rendering
{
    std::vector<Block> blocks;
    std::vector<double> controlWallMs, controlWorkMs;
    juce::String realTimeRefusal;
};

// The control beside each block: the thread spins for a fixed time, twice a block's usual work, doing nothing the
// transport does. What it measures beyond that time is the machine's: interrupts, a processor taken away by the
// host, clocks that disagree.
constexpr double controlSpinMs = 0.02;

bool sameAsDisc (const juce::AudioBuffer<float>& buffer, const Playlist& playlist, int64 position)
{
    // The first block fades in.
    const auto first = position == 0 ? 256 : 0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = first; i < blockSize; ++i)
            if (buffer.getSample (channel, i) != playlist.expected (position + i, channel))
                return false;
    return true;
}

// The audio callback's part: every block in turn, paced at `speed` times real time.
Rendering render (MultipleAudioTransportSource& transport, const Playlist& playlist, const Options& options)
{
    Rendering rendering;
    if (options.fifo)
        rendering.realTimeRefusal = makeRealTime();

    const auto blockDuration = std::chrono::duration<double> ((double) blockSize / cdRate);
    const auto pace =
        options.speed > 0.0
            ? std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration / options.speed)
            : std::chrono::steady_clock::duration::zero();
    auto deadline = std::chrono::steady_clock::now();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int64 position = 0; transport.playing; position += blockSize)
    {
        const auto missedBefore = transport.getMissedBlocks();
        buffer.clear();

        const auto eventsBefore = KernelEvents::now();
        const auto cpuBefore = threadCpuMs();
        const auto before = std::chrono::steady_clock::now();
        transport.getNextAudioBlock ({ &buffer, 0, blockSize });
        const auto wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - before);
        const auto workMs = threadCpuMs() - cpuBefore;
        const auto events = KernelEvents::now().since (eventsBefore);

        rendering.blocks.push_back ({ position, wallMs.count(), workMs, events,
                                      transport.getMissedBlocks() != missedBefore,
                                      ! sameAsDisc (buffer, playlist, position) });
        const auto control = RealTimeProbe::spinBeyond (controlSpinMs);
        rendering.controlWallMs.push_back (control.wallMs);
        rendering.controlWorkMs.push_back (control.workMs);

        if (options.speed > 0.0)
        {
            deadline += pace;
            std::this_thread::sleep_until (deadline);
        }
    }
    return rendering;
}

void printSpread (const char* what, const Spread& spread, double realTimeMs)
{
    std::printf ("%s per block: average %.4f ms (%.3f %% of real time), 99th percentile %.4f ms (%.3f %%), worst "
                 "%.4f ms (%.3f %%)\n",
                 what, spread.average, 100.0 * spread.average / realTimeMs, spread.p99, 100.0 * spread.p99 / realTimeMs,
                 spread.worst, 100.0 * spread.worst / realTimeMs);
}

// Prints every block that missed, differs or took longer than the target, then the summary; true when no block
// missed or differs and every block's work stayed under the target.
bool report (const Rendering& rendering, const Playlist& playlist, const Options& options)
{
    const auto realTimeMs = 1000.0 * blockSize / cdRate;
    const auto targetMs = realTimeMs * workTargetPercent / 100.0;
    std::vector<double> wall, work;
    int missed = 0, differing = 0, seams = 0;
    KernelEvents blocksWith;

    for (const auto& block : rendering.blocks)
    {
        const auto seam = playlist.hasSeamIn (block.position, block.position + blockSize);
        if (block.missed || block.differs || block.wallMs > targetMs || block.workMs > targetMs || block.events.any())
            std::printf ("block at sample %lld%s: wall %.4f ms, work %.4f ms; page faults %ld, waits %ld, "
                         "preemptions %ld%s%s\n",
                         (long long) block.position, seam ? " (seam)" : "", block.wallMs, block.workMs,
                         block.events.faults, block.events.waits, block.events.preemptions,
                         block.missed ? ", missed" : "", block.differs ? ", differs from the disc" : "");
        wall.push_back (block.wallMs);
        work.push_back (block.workMs);
        missed += block.missed ? 1 : 0;
        differing += block.differs ? 1 : 0;
        seams += seam ? 1 : 0;
        blocksWith.faults += block.events.faults != 0 ? 1 : 0;
        blocksWith.waits += block.events.waits != 0 ? 1 : 0;
        blocksWith.preemptions += block.events.preemptions != 0 ? 1 : 0;
    }

    std::printf ("\ndisc: %d tracks, %zu records, %.1f s; %zu blocks of %d samples (%.3f ms), %d across seams\n",
                 trackCount, playlist.records.size(), (double) playlist.length / cdRate, rendering.blocks.size(),
                 blockSize, realTimeMs, seams);
    std::printf ("paced at %s; rendering thread: %s; %d CPU loops beside it\n",
                 options.speed > 0.0 ? (juce::String (options.speed) + "x real time").toRawUTF8() : "full speed",
                 ! options.fifo ? "normal priority"
                 : rendering.realTimeRefusal.isNotEmpty()
                     ? ("normal priority (SCHED_FIFO refused: " + rendering.realTimeRefusal + ")").toRawUTF8()
                     : "SCHED_FIFO",
                 options.busyLoops);
    const auto workSpread = spreadOf (work);
    printSpread ("work (thread CPU time)", workSpread, realTimeMs);
    printSpread ("wall clock", spreadOf (wall), realTimeMs);
    std::printf ("blocks during which the thread took a page fault: %ld, waited: %ld, was preempted: %ld\n",
                 blocksWith.faults, blocksWith.waits, blocksWith.preemptions);
    const auto overTarget = [targetMs] (const std::vector<double>& values)
    { return std::count_if (values.begin(), values.end(), [targetMs] (double v) { return v > targetMs; }); };
    std::printf ("the machine, in a %.2f ms spin beside each block: beyond it worst %.4f ms wall, %.4f ms CPU; %ld "
                 "spins over the target in wall clock, %ld in CPU time\n",
                 controlSpinMs, spreadOf (rendering.controlWallMs).worst, spreadOf (rendering.controlWorkMs).worst,
                 (long) overTarget (rendering.controlWallMs), (long) overTarget (rendering.controlWorkMs));
    std::printf ("blocks missed (silent, the position advancing): %d; blocks differing from the disc: %d\n", missed,
                 differing);

    const auto passed = missed == 0 && differing == 0 && workSpread.worst < targetMs;
    std::printf ("%s (target: no block missed or differing, every block's work under %.0f %% of its real time)\n",
                 passed ? "PASS" : "FAIL", workTargetPercent);
    return passed;
}

// The preview's display, asking for the position while the disc plays.
void pollPosition (const MultipleAudioTransportSource& transport, const std::atomic<bool>& done)
{
    while (! done)
    {
        juce::ignoreUnused (transport.getCurrentPosition());
        std::this_thread::sleep_for (std::chrono::milliseconds (positionPollMs));
    }
}

int run (const Options& options)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavlo-bench-", "");
    folder.createDirectory();

    juce::TimeSliceThread previewThread ("audio file preview");
    previewThread.startThread();
    MultipleAudioTransportSource transport;
    Playlist playlist;

    if (! loadDisc (transport, playlist, previewThread, folder, options.minutes))
    {
        folder.deleteRecursively();
        return 2;
    }

    transport.prepareToPlay (blockSize, cdRate);
    transport.start();

    Rendering rendering;
    {
        const BusyLoops busy (options.busyLoops);
        std::atomic<bool> done { false };
        std::thread display ([&] { pollPosition (transport, done); });
        std::thread callback ([&] { rendering = render (transport, playlist, options); });
        callback.join();
        done = true;
        display.join();
    }

    transport.releaseResources();
    previewThread.stopThread (2000);
    folder.deleteRecursively();
    return report (rendering, playlist, options) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // The transport announces the end of the disc with a change message.
    juce::MessageManager::getInstance();
    const auto result = run (parse (argc, argv));
    juce::MessageManager::deleteInstance();
    return result;
}
