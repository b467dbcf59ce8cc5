#include "formats/SampleScan.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int fullScale = 32768;
constexpr int shortestClippedRun = 3;

bool isFullScale (int value) { return value == 32767 || value == -32768; }

double decibels (double share) { return share > 0.0 ? 20.0 * std::log10 (share) : -HUGE_VAL; }
} // namespace

SampleScan::SampleScan (juce::int64 soundStartsFrom) : soundFrom (soundStartsFrom) {}

void SampleScan::add (const juce::int16* samples, int count, juce::int64 position)
{
    // Before soundFrom (in a pause) only peaks and clipped runs count.
    const auto inPause = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, soundFrom - position);
    scan (samples, inPause, position, false);
    scan (samples + 2 * inPause, count - inPause, position + inPause, true);
}

void SampleScan::scan (const juce::int16* samples, int count, juce::int64 position, bool isAudio)
{
    juce::int64 leftSum = 0, rightSum = 0;
    for (int i = 0; i < count; ++i)
    {
        const int left = samples[2 * i], right = samples[2 * i + 1];
        leftSum += left;
        rightSum += right;
        peak = std::max ({ peak, std::abs (left), std::abs (right) });

        if ((left | right) != 0)
        {
            if (firstSound < 0 && isAudio)
                firstSound = position + i;
            lastSound = position + i;
        }

        extendRun (0, left, position + i);
        extendRun (1, right, position + i);
    }

    if (isAudio)
    {
        sums[0] += leftSum;
        sums[1] += rightSum;
        frames += count;
    }
}

void SampleScan::extendRun (int channel, int value, juce::int64 position)
{
    auto& run = open[(size_t) channel];
    if (run.length == 0 && ! isFullScale (value))
        return; // nearly every sample

    if (run.length > 0 && value == run.value)
    {
        ++run.length;
        return;
    }

    closeRun (channel);
    if (isFullScale (value))
        run = { position, 1, value };
}

void SampleScan::closeRun (int channel)
{
    auto& run = open[(size_t) channel];
    if (run.length >= shortestClippedRun)
        keep ({ run.start, run.length, channel });
    run = {};
}

void SampleScan::keep (const ClippedRun& run)
{
    ++runCount;
    if ((int) runs.size() < AudioFigures::keptClippedRuns)
        runs.push_back (run);
}

void SampleScan::finish()
{
    closeRun (0);
    closeRun (1);
    std::sort (runs.begin(), runs.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
}

void SampleScan::append (const SampleScan& later)
{
    peak = std::max (peak, later.peak);
    sums[0] += later.sums[0];
    sums[1] += later.sums[1];
    frames += later.frames;
    if (firstSound < 0)
        firstSound = later.firstSound;
    if (later.lastSound >= 0)
        lastSound = later.lastSound;
    for (const auto& run : later.runs)
        if ((int) runs.size() < AudioFigures::keptClippedRuns)
            runs.push_back (run);
    runCount += later.runCount;
}

void SampleScan::fill (AudioFigures& figures) const
{
    figures.samplePeak = decibels (peak / (double) fullScale);
    const auto furthest = std::max (std::abs (sums[0]), std::abs (sums[1]));
    figures.dcOffset = frames > 0 ? decibels ((double) furthest / (double) frames / fullScale) : -HUGE_VAL;
    figures.clippedRuns = runs;
    figures.clippedRunCount = runCount;

    const auto audible = firstSound >= 0 && lastSound >= figures.audioStart;
    figures.silenceAtStart = audible ? firstSound - figures.audioStart : figures.end - figures.audioStart;
    figures.silenceAtEnd = audible ? figures.end - 1 - lastSound : figures.end - figures.audioStart;
}
