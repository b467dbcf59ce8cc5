#pragma once

#include "formats/MasterMeasurements.h"

#include <array>

// The figures of a stretch of CD audio that its samples give directly: the peak, clipped runs, the
// DC offset and where the sound starts and ends.
class SampleScan
{
public:
    // What lies before soundFrom (a track's pause) counts for peaks and clipped runs only: it neither
    // ends the silence at the start nor adds to the DC offset.
    explicit SampleScan (juce::int64 soundFrom = 0);

    // Interleaved 16-bit stereo frames, in order; position is that of the first.
    void add (const juce::int16* frames, int count, juce::int64 position);

    // Ends the stretch: runs still open at its end are counted.
    void finish();

    // Takes in the samples of a later stretch, already finished.
    void append (const SampleScan& later);

    // Writes sample peak, clipped runs, DC offset and the silence at the start (from audioStart) and
    // at the end into the figures, whose start, audioStart and end are set.
    void fill (AudioFigures& figures) const;

private:
    struct OpenRun
    {
        juce::int64 start = 0;
        int length = 0, value = 0;
    };

    void scan (const juce::int16* frames, int count, juce::int64 position, bool isAudio);
    void extendRun (int channel, int value, juce::int64 position);
    void closeRun (int channel);
    void keep (const ClippedRun& run);

    juce::int64 soundFrom;
    int peak = 0;
    std::array<juce::int64, 2> sums {};
    juce::int64 frames = 0;
    juce::int64 firstSound = -1, lastSound = -1;
    std::array<OpenRun, 2> open {};
    std::vector<ClippedRun> runs;
    int runCount = 0;
};
