#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The level overview of a disc, one strip per track: for each pixel column of a track's strip the
// peak and the RMS level of the samples it covers, gathered as the audio streams past, then drawn
// as an image whose strips lie one below the other in track order.
class LevelOverview
{
public:
    struct Span
    {
        juce::int64 start = 0, end = 0; // stereo samples from the start of the disc
    };

    static constexpr int stripWidth = 1200, stripHeight = 40;

    explicit LevelOverview (std::vector<Span> tracks);

    // Consecutive blocks of CD audio bytes (16-bit stereo, little-endian) from the start of the disc.
    void add (const void* cdAudioBytes, size_t bytes);

    // Transparent, stripWidth wide and stripHeight high per track.
    juce::Image draw() const;

private:
    struct Column
    {
        int peak = 0;
        double sumOfSquares = 0.0;
        juce::int64 samples = 0;
    };

    std::vector<Span> spans;
    std::vector<std::vector<Column>> columns;
    juce::int64 position = 0;
    size_t track = 0;
};
