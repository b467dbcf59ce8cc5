#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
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

// Runs a command line tool to its end, timed.
inline Times timeTool (const juce::StringArray& command)
{
    return measure (
        [&]
        {
            juce::ChildProcess tool;
            tool.start (command);
            tool.waitForProcessToFinish (-1);
        });
}

// The times of one thing measured over the rounds.
struct Samples
{
    std::vector<Times> rounds;

    Times best() const
    {
        Times result;
        for (const auto& times : rounds)
            result.keepBest (times);
        return result;
    }

    // Of wall clock and CPU time each.
    Times median() const
    {
        const auto middle = [this] (double Times::*field)
        {
            std::vector<double> values;
            for (const auto& times : rounds)
                values.push_back (times.*field);
            std::sort (values.begin(), values.end());
            const auto count = values.size();
            return count == 0 ? 0.0 : (values[(count - 1) / 2] + values[count / 2]) / 2.0;
        };
        return { middle (&Times::wall), middle (&Times::cpu) };
    }

    // Round by round, the slower of the two (by wall clock).
    static Samples slowerOf (const Samples& a, const Samples& b)
    {
        Samples slower;
        for (size_t i = 0; i < std::min (a.rounds.size(), b.rounds.size()); ++i)
            slower.rounds.push_back (a.rounds[i].wall >= b.rounds[i].wall ? a.rounds[i] : b.rounds[i]);
        return slower;
    }
};

// A line of the results: what ran and its times over the rounds.
struct Series
{
    juce::String name;
    Samples samples;
};

// Prints the median and the best times of the baseline and of what is measured against it, with their ratios to
// the baseline, and the peak memory of the process. True when the best of the first measured line keeps to the
// ratio target against the best of the baseline and the peak memory stays under its target.
inline bool printRounds (int rounds, const Series& baseline, const std::vector<Series>& measured, double peakBefore,
                         const juce::String& beforeWhat, double ratioTarget = 1.3, double peakTarget = 100.0)
{
    const auto title = "Over " + juce::String (rounds) + " rounds";
    int width = juce::jmax (title.length() - 1, baseline.name.length());
    for (const auto& series : measured)
        width = juce::jmax (width, series.name.length());
    width += 2;

    std::printf ("%-*s     wall clock: median    best    CPU: median    best    ratio of wall clock: median  best\n",
                 width, title.toRawUTF8());
    const auto line = [&] (const Series& series)
    {
        const auto median = series.samples.median(), best = series.samples.best();
        std::printf ("%-*s %19.2f s %6.2f s %12.2f s %6.2f s", width, (series.name + ":").toRawUTF8(), median.wall,
                     best.wall, median.cpu, best.cpu);
    };
    line (baseline);
    std::printf ("\n");
    for (const auto& series : measured)
    {
        line (series);
        std::printf ("   %21.2f %5.2f\n", series.samples.median().wall / baseline.samples.median().wall,
                     series.samples.best().wall / baseline.samples.best().wall);
    }
    std::printf ("(CPU: user + system, all threads and processes)\n");

    const auto peak = peakMegabytes();
    std::printf ("Target: %s at most %.2f times the baseline's wall clock (best of each)\n",
                 measured.front().name.toRawUTF8(), ratioTarget);
    std::printf ("Peak memory: %.1f MB (before the first %s %.1f MB; target: under %.0f MB)\n", peak,
                 beforeWhat.toRawUTF8(), peakBefore, peakTarget);
    return measured.front().samples.best().wall / baseline.samples.best().wall <= ratioTarget && peak < peakTarget;
}

// A line of the results of a benchmark that keeps the best times only.
struct Figure
{
    juce::String name;
    Times times;
};

inline bool printComparison (int rounds, const Figure& baseline, const std::vector<Figure>& measured, double peakBefore,
                             const juce::String& beforeWhat, double ratioTarget = 1.3, double peakTarget = 100.0)
{
    const auto asSeries = [] (const Figure& figure) { return Series { figure.name, Samples { { figure.times } } }; };
    std::vector<Series> series;
    for (const auto& figure : measured)
        series.push_back (asSeries (figure));
    std::printf ("(only the best of each was kept: the medians show it too)\n");
    return printRounds (rounds, asSeries (baseline), series, peakBefore, beforeWhat, ratioTarget, peakTarget);
}

// One timed step of a round: its work, which may prepare and check untimed and returns the times it measured,
// or nothing when it failed. Told the round, from 1.
struct Step
{
    juce::String name;
    std::function<std::optional<Times> (int round)> run;
};

// The rounds of a comparison between sides, each a list of steps, so that every step starts from the same
// state: before a side starts, what any side leaves behind (`outputs`) is removed, and before every step all that
// was written is synced, so that no step pays for another's writing or profits from memory another just freed.
// The order of the sides turns around every round, so that none always follows another.
class Rounds
{
public:
    Rounds& side (const juce::Array<juce::File>& outputs, std::vector<Step> steps)
    {
        leftovers.addArray (outputs);
        sides.push_back (std::move (steps));
        return *this;
    }

    // False as soon as a step fails (it says so).
    bool run (int rounds)
    {
        for (int round = 1; round <= rounds; ++round)
        {
            std::printf ("Round %d of %d\n", round, rounds);
            for (size_t i = 0; i < sides.size(); ++i)
                if (! runSide (sides[round % 2 == 1 ? i : sides.size() - 1 - i], round))
                    return false;
        }
        return true;
    }

    const Samples& operator[] (const juce::String& stepName) { return samples[stepName]; }

private:
    bool runSide (const std::vector<Step>& steps, int round)
    {
        for (const auto& leftover : leftovers)
            leftover.deleteRecursively();

        for (const auto& step : steps)
        {
            ::sync();
            std::printf ("  %s...\n", step.name.toRawUTF8());
            const auto times = step.run (round);
            if (! times)
            {
                std::printf ("  %s FAILED\n", step.name.toRawUTF8());
                return false;
            }
            samples[step.name].rounds.push_back (*times);
        }
        return true;
    }

    juce::Array<juce::File> leftovers;
    std::vector<std::vector<Step>> sides;
    std::map<juce::String, Samples> samples;
};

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

    // Jobs report their ends through the message manager; no display is needed for it.
    const juce::ScopedJuceInitialiser_GUI messageManager;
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
