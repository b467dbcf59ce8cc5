#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

// Loudness (EBU R 128, ITU-R BS.1770-4) and true peak (4x oversampled) of one stretch of CD audio,
// measured by libebur128. Momentary and short-term loudness are taken every 100 ms from the start of
// the stretch; their maxima are kept. A finished meter gives up its audio buffers (3 s of samples)
// and keeps only what the figures of several stretches together need, so that a disc of 99 tracks
// is measured in little memory.
class LoudnessMeter
{
public:
    LoudnessMeter();
    ~LoudnessMeter();

    // Interleaved 16-bit stereo frames, in order.
    void add (const juce::int16* frames, int count);

    // Ends the stretch: the figures below are known from here on, and no more frames are taken.
    void finish();

    // In LUFS (LU for the range); minus infinity where nothing was loud enough to count.
    double integrated() const { return integratedLoudness; }
    double range() const { return loudnessRange; }
    double maxMomentary() const { return highestMomentary; }
    double maxShortTerm() const { return highestShortTerm; }

    // In dBTP, the louder channel's; minus infinity for digital silence.
    double truePeak() const { return highestTruePeak; }

    // The integrated loudness and the range of several stretches measured as one programme.
    static double integratedOf (const std::vector<const LoudnessMeter*>& meters);
    static double rangeOf (const std::vector<const LoudnessMeter*>& meters);

    struct State; // the library's measurement

private:
    void completeBlock();
    static std::vector<const State*> statesOf (const std::vector<const LoudnessMeter*>& meters);

    std::unique_ptr<State> state;
    static constexpr int blocksPerShortTerm = 30, blocksPerMomentary = 4;
    std::array<double, blocksPerShortTerm> blockEnergies {}; // the last 3 s in 100 ms blocks
    int nextBlock = 0;
    int framesInBlock = 0;
    double highestMomentary, highestShortTerm;
    double integratedLoudness = 0.0, loudnessRange = 0.0, highestTruePeak = 0.0;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
