#include "playback/DeEmphasisFilter.h"

namespace
{
// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1]. Pole and zero are fitted so that the response stays within
// 0.09 dB of the analogue network's from 0 Hz to 20 kHz at 44.1 kHz (the bilinear transform alone
// would be up to 1 dB off); b0 + b1 = 1 + a1 keeps 0 dB at DC.
constexpr double a1 = -0.6273120576738829;
constexpr double zero = -0.19103065472515343;
constexpr double b0 = (1.0 + a1) / (1.0 + zero);
constexpr double b1 = b0 * zero;
} // namespace

void DeEmphasisFilter::process (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool apply)
{
    for (int channel = 0; channel < juce::jmin (channels, buffer.getNumChannels()); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel, start);
        auto x1 = previousInput[channel], y1 = previousOutput[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = (double) samples[i];
            const auto y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            if (apply)
                samples[i] = (float) y;
        }

        previousInput[channel] = x1;
        previousOutput[channel] = y1;
        JUCE_SNAP_TO_ZERO (previousOutput[channel]);
    }
}

void DeEmphasisFilter::reset()
{
    std::fill (std::begin (previousInput), std::end (previousInput), 0.0);
    std::fill (std::begin (previousOutput), std::end (previousOutput), 0.0);
}
