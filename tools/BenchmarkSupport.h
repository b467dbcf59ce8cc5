#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <vector>

// Timing and memory figures of the benchmarks.
namespace BenchmarkSupport
{
inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// CPU time (user and system) of this process and of its finished children.
inline double cpuSeconds()
{
    const auto seconds = [] (int who)
    {
        rusage usage {};
        getrusage (who, &usage);
        return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
    };
    return seconds (RUSAGE_SELF) + seconds (RUSAGE_CHILDREN);
}

inline double peakMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// The MD5 of a file's bytes from skip on (all the rest, or length of them); no two unreadable files
// give the same.
inline juce::String md5Of (const juce::File& file, juce::int64 skip, juce::int64 length = -1)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! in.setPosition (skip))
        return "(unreadable: " + file.getFullPathName() + ")";
    juce::BufferedInputStream buffered (in, 1 << 20);
    return juce::MD5 (buffered, length).toHexString();
}

struct Times
{
    double wall = 1.0e9, cpu = 1.0e9;

    void keepBest (const Times& other)
    {
        wall = std::min (wall, other.wall);
        cpu = std::min (cpu, other.cpu);
    }
};

template <typename Work>
Times measure (Work&& work)
{
    const auto cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return { secondsSince (start), cpuSeconds() - cpuBefore };
}

// A line of the results: what ran and its best times.
struct Figure
{
    juce::String name;
    Times times;
};

// Prints the best times of the baseline and of what is measured against it, with their ratios to the
// baseline, and the peak memory of the process. True when the first measured line keeps to the ratio
// target and the peak memory stays under its target.
inline bool printComparison (int rounds, const Figure& baseline, const std::vector<Figure>& measured, double peakBefore,
                             const juce::String& beforeWhat, double ratioTarget = 1.3, double peakTarget = 100.0)
{
    const auto title = "Best of " + juce::String (rounds) + " rounds";
    int width = juce::jmax (title.length() - 1, baseline.name.length());
    for (const auto& figure : measured)
        width = juce::jmax (width, figure.name.length());
    width += 2;

    std::printf ("%-*s wall clock       CPU   ratio: wall    CPU   (CPU: user + system, all threads and processes)\n",
                 width, title.toRawUTF8());
    const auto line = [&] (const Figure& figure) {
        std::printf ("%-*s %8.2f s  %8.2f s", width, (figure.name + ":").toRawUTF8(), figure.times.wall,
                     figure.times.cpu);
    };
    line (baseline);
    std::printf ("\n");
    for (const auto& figure : measured)
    {
        line (figure);
        std::printf ("   %11.2f %6.2f\n", figure.times.wall / baseline.times.wall,
                     figure.times.cpu / baseline.times.cpu);
    }

    const auto peak = peakMegabytes();
    std::printf ("Target: %s at most %.2f times the baseline's wall clock\n", measured.front().name.toRawUTF8(),
                 ratioTarget);
    std::printf ("Peak memory: %.1f MB (before the first %s %.1f MB; target: under %.0f MB)\n", peak,
                 beforeWhat.toRawUTF8(), peakBefore, peakTarget);
    return measured.front().times.wall / baseline.times.wall <= ratioTarget && peak < peakTarget;
}

// The command line of a benchmark, [folder [rounds]]: a new work folder inside folder (default: the
// temporary folder), with a home and a temporary folder of its own, never the user's or the shared
// one; nothing when the folder cannot be made.
struct Run
{
    juce::File work;
    int rounds = 3;
};

inline std::optional<Run> startRun (int argc, char** argv, const juce::String& prefix)
{
    const auto base = argc > 1 && juce::String (argv[1]).isNotEmpty()
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                          : juce::File::getSpecialLocation (juce::File::tempDirectory);
    Run run { base.getNonexistentChildFile (prefix, "", false),
              argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 3 };
    if (! run.work.createDirectory())
    {
        std::printf ("Cannot create %s\n", run.work.getFullPathName().toRawUTF8());
        return std::nullopt;
    }

    const auto home = run.work.getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto temporary = run.work.getChildFile ("tmp");
    temporary.createDirectory();
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    return run;
}

// Runs a benchmark, benchmark (work folder, rounds), in a work folder of its own (see startRun) and
// removes the folder afterwards; its result, or 2 when the folder cannot be made.
template <typename Benchmark>
int runInWorkFolder (int argc, char** argv, const juce::String& prefix, Benchmark&& benchmark)
{
    const auto started = startRun (argc, argv, prefix);
    if (! started)
        return 2;

    const auto result = benchmark (started->work, started->rounds);
    started->work.deleteRecursively();
    return result;
}

// Prints the verdict; the exit status that goes with it.
inline int verdict (bool passed)
{
    std::printf ("%s\n", passed ? "PASS" : "FAIL");
    return passed ? 0 : 1;
}
} // namespace BenchmarkSupport
