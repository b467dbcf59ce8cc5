#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>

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

// The command line of a benchmark, [folder [rounds]]: a new work folder inside folder (default: the
// temporary folder), with a home of its own for the settings, never the user's; nothing when the
// folder cannot be made.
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
    return run;
}
} // namespace BenchmarkSupport
