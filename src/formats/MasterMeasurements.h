#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the analysis of a master found in its audio. Positions count stereo samples from the start of
// the disc (00:00:00, the start of track 1's pause).

// Three or more consecutive samples of one channel at the same full-scale value.
struct ClippedRun
{
    juce::int64 start = 0;
    int length = 0;
    int channel = 0; // 0 left, 1 right
};

// The figures of one track, or of the whole programme.
struct AudioFigures
{
    static constexpr int keptClippedRuns = 100;

    int track = 0; // 0: the whole programme
    juce::int64 start = 0; // the track's first sample (its pause, if it has one)
    juce::int64 audioStart = 0; // index 1
    juce::int64 end = 0; // one past the last sample

    double integrated = 0.0, range = 0.0, maxMomentary = 0.0, maxShortTerm = 0.0; // LUFS; range in LU
    double truePeak = 0.0; // dBTP
    double samplePeak = 0.0; // dBFS
    double dcOffset = 0.0; // dBFS: the mean from index 1 on of the channel further from zero
    std::vector<ClippedRun> clippedRuns; // the first keptClippedRuns, in time order
    int clippedRunCount = 0;
    juce::int64 silenceAtStart = 0; // samples of digital silence (both channels zero) from index 1 on
    juce::int64 silenceAtEnd = 0; // ... before the end
};

struct MasterMeasurements
{
    int generation = 0; // of the table the audio was read from
    std::vector<AudioFigures> tracks;
    AudioFigures programme;
};
