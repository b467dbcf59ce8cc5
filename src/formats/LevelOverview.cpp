#include "formats/LevelOverview.h"

#include <cmath>

LevelOverview::LevelOverview (std::vector<Span> tracks) : spans (std::move (tracks))
{
    columns.resize (spans.size(), std::vector<Column> ((size_t) stripWidth));
}

void LevelOverview::add (const void* cdAudioBytes, size_t bytes)
{
    const auto* in = static_cast<const unsigned char*> (cdAudioBytes);
    const auto* end = in + (bytes & ~(size_t) 3);

    while (in < end && track < spans.size())
    {
        const auto& span = spans[track];
        if (position >= span.end)
        {
            ++track;
            continue;
        }

        // The samples of this block that fall into one track, column by column.
        const auto available = (juce::int64) (end - in) / 4;
        const auto stop = juce::jmin (span.end, position + available);
        if (position < span.start)
        {
            const auto skipped = juce::jmin (stop, span.start) - position;
            in += skipped * 4;
            position += skipped;
            continue;
        }

        auto& strip = columns[track];
        const auto length = juce::jmax ((juce::int64) 1, span.end - span.start);
        for (; position < stop; ++position, in += 4)
        {
            const auto left = (int) (juce::int16) (in[0] | (in[1] << 8));
            const auto right = (int) (juce::int16) (in[2] | (in[3] << 8));
            auto& column = strip[(size_t) ((position - span.start) * stripWidth / length)];
            column.peak = juce::jmax (column.peak, std::abs (left), std::abs (right));
            column.sumOfSquares += 0.5 * ((double) left * left + (double) right * right);
            ++column.samples;
        }
    }

    position += (juce::int64) (end - in) / 4; // past the last track: the lead-out side of the disc
}

juce::Image LevelOverview::draw() const
{
    const auto height = juce::jmax (1, (int) spans.size() * stripHeight);
    juce::Image image (juce::Image::ARGB, stripWidth, height, true);
    juce::Graphics g (image);

    const auto half = stripHeight / 2.0f;
    const auto peakColour = juce::Colour (0xff7fb8c9), rmsColour = juce::Colour (0xff1f6f8b);
    for (size_t t = 0; t < columns.size(); ++t)
    {
        const auto middle = (float) t * (float) stripHeight + half;
        for (int x = 0; x < stripWidth; ++x)
        {
            const auto& column = columns[t][(size_t) x];
            if (column.samples == 0)
                continue;
            // On a square-root scale quiet passages still show, as on a mastering engineer's overview.
            const auto scaled = [half] (double level) { return (float) std::sqrt (level / 32768.0) * (half - 1.0f); };
            const auto peak = juce::jmax (0.5f, scaled (column.peak));
            const auto rms = scaled (std::sqrt (column.sumOfSquares / (double) column.samples));
            g.setColour (peakColour);
            g.fillRect ((float) x, middle - peak, 1.0f, 2.0f * peak);
            g.setColour (rmsColour);
            g.fillRect ((float) x, middle - rms, 1.0f, 2.0f * rms);
        }
    }
    return image;
}
