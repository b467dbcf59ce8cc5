#include "formats/LoudnessMeter.h"

#include <ebur128.h>

#include <cmath>

namespace
{
constexpr unsigned long cdRate = 44100;
constexpr unsigned long smallestRate = 8000;
constexpr int framesPerBlock = (int) cdRate / 10;
constexpr double minusInfinity = -HUGE_VAL;

// The mean square that BS.1770 turns into LUFS, and back.
double energyOf (double lufs) { return lufs == minusInfinity ? 0.0 : std::pow (10.0, (lufs + 0.691) / 10.0); }
double lufsOf (double energy) { return energy > 0.0 ? 10.0 * std::log10 (energy) - 0.691 : minusInfinity; }

} // namespace

struct LoudnessMeter::State
{
    State() : meter (ebur128_init (2, cdRate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)) {}
    ~State() { ebur128_destroy (&meter); }

    ebur128_state* meter;
    JUCE_DECLARE_NON_COPYABLE (State)
};

namespace
{
std::vector<ebur128_state*> asLibrarysStates (const std::vector<const LoudnessMeter::State*>& states)
{
    std::vector<ebur128_state*> meters;
    for (const auto* each : states)
        meters.push_back (each->meter);
    return meters;
}
} // namespace

LoudnessMeter::LoudnessMeter()
    : state (std::make_unique<State>()), highestMomentary (minusInfinity), highestShortTerm (minusInfinity)
{
    if (state->meter == nullptr)
        throw std::bad_alloc();
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::int16* frames, int count)
{
    while (count > 0)
    {
        const auto n = juce::jmin (count, framesPerBlock - framesInBlock);
        if (ebur128_add_frames_short (state->meter, frames, (size_t) n) != EBUR128_SUCCESS)
            throw std::bad_alloc(); // its only failure

        frames += 2 * n;
        count -= n;
        framesInBlock += n;
        if (framesInBlock == framesPerBlock)
            completeBlock();
    }
}

void LoudnessMeter::completeBlock()
{
    double blockLoudness = minusInfinity;
    ebur128_loudness_window (state->meter, 100, &blockLoudness);
    blockEnergies[(size_t) nextBlock] = energyOf (blockLoudness);
    nextBlock = (nextBlock + 1) % blocksPerShortTerm;
    framesInBlock = 0;

    double momentary = 0.0, shortTerm = 0.0;
    for (int age = 1; age <= blocksPerShortTerm; ++age)
    {
        const auto energy = blockEnergies[(size_t) ((nextBlock - age + blocksPerShortTerm) % blocksPerShortTerm)];
        shortTerm += energy;
        if (age <= blocksPerMomentary)
            momentary += energy;
    }

    highestMomentary = juce::jmax (highestMomentary, lufsOf (momentary / blocksPerMomentary));
    highestShortTerm = juce::jmax (highestShortTerm, lufsOf (shortTerm / blocksPerShortTerm));
}

void LoudnessMeter::finish()
{
    integratedLoudness = integratedOf ({ this });
    loudnessRange = rangeOf ({ this });

    double peak = 0.0;
    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (state->meter, channel, &channelPeak);
        peak = juce::jmax (peak, channelPeak);
    }
    highestTruePeak = peak > 0.0 ? 20.0 * std::log10 (peak) : minusInfinity;

    // New parameters replace the audio buffers by small ones; the measured blocks stay (the library
    // drops only an unfinished block).
    ebur128_change_parameters (state->meter, 1, smallestRate);
}

double LoudnessMeter::integratedOf (const std::vector<const LoudnessMeter*>& meters)
{
    auto states = asLibrarysStates (statesOf (meters));
    double loudness = minusInfinity;
    ebur128_loudness_global_multiple (states.data(), states.size(), &loudness);
    return loudness;
}

double LoudnessMeter::rangeOf (const std::vector<const LoudnessMeter*>& meters)
{
    auto states = asLibrarysStates (statesOf (meters));
    double range = 0.0;
    ebur128_loudness_range_multiple (states.data(), states.size(), &range);
    return range;
}

std::vector<const LoudnessMeter::State*> LoudnessMeter::statesOf (const std::vector<const LoudnessMeter*>& meters)
{
    std::vector<const State*> states;
    for (const auto* meter : meters)
        states.push_back (meter->state.get());
    return states;
}
