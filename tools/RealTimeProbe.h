#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <vector>

// What a benchmark measures of a thread that has to keep real time: its CPU time, what the kernel did for it, what
// the machine takes from it, and the conditions it runs under (real-time priority, busy processors beside it).
namespace RealTimeProbe
{
// What the kernel did for the calling thread: page faults, and how often it gave up the processor (a wait) or
// had it taken away (a preemption).
struct KernelEvents
{
    long faults = 0, waits = 0, preemptions = 0;

    static KernelEvents now()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return { usage.ru_minflt + usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw };
    }

    KernelEvents since (const KernelEvents& before) const
    {
        return { faults - before.faults, waits - before.waits, preemptions - before.preemptions };
    }

    bool any() const { return faults != 0 || waits != 0 || preemptions != 0; }
};

inline double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The calling thread at real-time priority, as an audio device's callback thread is; the reason when not permitted.
inline juce::String makeRealTime()
{
    constexpr int fifoPriority = 70; // where JACK runs its audio threads
    sched_param parameters {};
    parameters.sched_priority = fifoPriority;
    const auto error = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters);
    return error == 0 ? juce::String() : juce::String (std::strerror (error));
}

// CPU loops beside the benchmark, as compilers on a busy machine are; stopped when it goes.
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            loops.push_back (std::make_unique<juce::ChildProcess>());
            loops.back()->start (juce::StringArray { "sh", "-c", "while :; do :; done" }, 0);
        }
    }

    ~BusyLoops()
    {
        for (auto& loop : loops)
            loop->kill();
    }

private:
    std::vector<std::unique_ptr<juce::ChildProcess>> loops;
};

// How far a spin of ms milliseconds ran over, in wall clock and in the thread's CPU time.
struct Excess
{
    double wallMs, workMs;
};

inline Excess spinBeyond (double ms)
{
    const auto cpuBefore = threadCpuMs();
    const auto before = std::chrono::steady_clock::now();
    const auto until = before + std::chrono::duration<double, std::milli> (ms);
    while (std::chrono::steady_clock::now() < until)
    {
    }
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - before;
    return { wall.count() - ms, threadCpuMs() - cpuBefore - ms };
}

// The average, 99th percentile and worst of a series of times.
struct Spread
{
    double average, p99, worst;
};

inline Spread spreadOf (std::vector<double> values)
{
    double total = 0.0;
    for (auto value : values)
        total += value;
    std::sort (values.begin(), values.end());
    return { total / (double) values.size(), values[(size_t) ((double) (values.size() - 1) * 0.99)], values.back() };
}
} // namespace RealTimeProbe
