#include "upload/TransferRate.h"

#include <cmath>

void TransferRate::add (double seconds, juce::int64 bytesSent)
{
    samples.emplace_back (seconds, bytesSent);
    while (samples.size() > 2 && samples.front().first < seconds - window)
        samples.pop_front();
}

double TransferRate::bytesPerSecond() const
{
    if (samples.size() < 2)
        return 0.0;
    const auto elapsed = samples.back().first - samples.front().first;
    const auto sent = samples.back().second - samples.front().second;
    return elapsed > 0.0 && sent > 0 ? (double) sent / elapsed : 0.0;
}

juce::String TransferRate::describe (double bytesPerSecond, juce::int64 bytesLeft)
{
    const auto speed = bytesPerSecond >= 1.0e6 ? juce::String (bytesPerSecond / 1.0e6, 1) + " MB/s"
                                               : juce::String (juce::roundToInt (bytesPerSecond / 1.0e3)) + " kB/s";

    const auto seconds = (juce::int64) std::ceil ((double) bytesLeft / juce::jmax (1.0, bytesPerSecond));
    const auto minutes = seconds / 60, hours = minutes / 60;
    const auto twoDigits = [] (juce::int64 value) { return juce::String (value).paddedLeft ('0', 2); };
    const auto left = hours > 0 ? juce::String (hours) + ":" + twoDigits (minutes % 60) + ":" + twoDigits (seconds % 60)
                                : juce::String (minutes) + ":" + twoDigits (seconds % 60);
    return speed + ", " + left + " left";
}
