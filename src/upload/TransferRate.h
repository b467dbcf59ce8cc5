#pragma once

#include <juce_core/juce_core.h>

#include <deque>

// How fast an upload goes, over the last few seconds, and how long the rest will take at that
// pace: what the transfer window tells besides its bar.
class TransferRate
{
public:
    // The bytes sent so far, at a time in seconds.
    void add (double seconds, juce::int64 bytesSent);

    // Bytes per second over the last few seconds; 0 before there are two samples.
    double bytesPerSecond() const;

    void reset() { samples.clear(); }

    // "42.1 MB/s, 0:12 left" for the speed and the bytes still to send.
    static juce::String describe (double bytesPerSecond, juce::int64 bytesLeft);

private:
    static constexpr double window = 5.0;
    std::deque<std::pair<double, juce::int64>> samples;
};
