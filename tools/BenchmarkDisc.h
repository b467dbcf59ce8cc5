#pragma once

#include "app/StoredSettings.h"
#include "disc/CDItem.h"
#include "editor/DiscNumbering.h"

#include <cstdio>
#include <vector>

#include "BenchmarkAudio.h"
#include "BenchmarkSupport.h"

// The generated disc of the benchmarks that read a whole master.
namespace BenchmarkDisc
{
constexpr int trackCount = 20, discSeconds = 80 * 60, pauseSeconds = 2;

// Twenty WAV tracks in `sources` whose lengths fill 80 minutes with the pregap and the pauses between
// tracks and end inside a frame, as real files do, added to the disc through the program's intake
// (the user interaction installed) and numbered; none when they cannot be written.
inline juce::Array<juce::File> makeEightyMinutes (CDItem& disc, const juce::File& sources)
{
    const auto audioSeconds = discSeconds - 2 - (trackCount - 1) * pauseSeconds;
    const auto trackSamples = (juce::int64) (audioSeconds * BenchmarkAudio::cdRate) / trackCount + 123;
    const auto files = BenchmarkAudio::writeTracks (sources, std::vector<juce::int64> (trackCount, trackSamples));
    if (files.isEmpty())
        return {};

    auto& props = StoredSettings::getInstance()->getProps();
    props.setValue ("defaultpause", pauseSeconds * 75);
    props.setValue ("indexoffset", juce::var (0));

    int row = disc.getItemSize();
    for (const auto& file : files)
        disc.addAudioFile (file, row);
    const auto length = DiscNumbering::renumber (disc);
    std::printf ("Disc: %d items, %s\n", disc.items.size(), length.toString().toRawUTF8());
    return files;
}

// Runs a benchmark in a work folder of its own (BenchmarkSupport::runInWorkFolder), the settings store
// closed at its end.
template <typename Benchmark>
int runWithSettings (int argc, char** argv, const juce::String& prefix, Benchmark&& benchmark)
{
    return BenchmarkSupport::runInWorkFolder (argc, argv, prefix,
                                              [&benchmark] (const juce::File& work, int rounds)
                                              {
                                                  const auto result = benchmark (work, rounds);
                                                  StoredSettings::deleteInstance();
                                                  return result;
                                              });
}
} // namespace BenchmarkDisc
