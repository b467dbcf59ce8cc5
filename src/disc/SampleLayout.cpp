#include "disc/SampleLayout.h"

namespace SampleLayout
{
namespace
{
constexpr juce::int64 perFrame = CDDuration::samplesPerFrame;
}

void fitItem (IndexItem& item, int& carry)
{
    if (item.isSilence())
    {
        if (item.duration.getTimeInFrames() == 0)
            item.extraSamples = carry;
    }
    else
    {
        if (item.sourceSamples < 0)
            item.sourceSamples =
                juce::jmax ((juce::int64) 0, item.duration.getTimeInFrames() * perFrame + item.extraSamples - carry);

        const auto total = carry + item.sourceSamples;
        item.duration = CDDuration ((int) (total / perFrame));
        item.extraSamples = (int) (total % perFrame);
    }

    carry = item.extraSamples;
}

void fitItems (IndexItem& pregap, const juce::Array<IndexItem*>& items)
{
    int carry = 0;
    fitItem (pregap, carry);
    for (auto* item : items)
        fitItem (*item, carry);
}

void resizeBy (IndexItem& item, int frames)
{
    item.duration += CDDuration (frames);
    if (! item.isSilence() && item.sourceSamples >= 0)
        item.sourceSamples = juce::jmax ((juce::int64) 0, item.sourceSamples + frames * perFrame);
}

int framesOfOwnSamples (const IndexItem& item)
{
    return item.isSilence() || item.sourceSamples < 0 ? item.duration.getTimeInFrames()
                                                      : (int) (item.sourceSamples / perFrame);
}

ItemSamples layoutItem (const IndexItem& item, int& carry)
{
    ItemSamples samples;
    samples.silenceBefore = item.indexOffset * perFrame;
    samples.sourceStart = item.fileOffset.getTimeInFrames() * perFrame;
    // An item shorter than the carry it receives (a zero-length index point) adds nothing.
    samples.count =
        juce::jmax ((juce::int64) 0, item.duration.getTimeInFrames() * perFrame + item.extraSamples - carry);
    carry = item.extraSamples;
    return samples;
}

juce::int64 paddingAfterLastItem (int carry)
{
    return carry >= 1 && carry < CDDuration::samplesPerFrame ? CDDuration::samplesPerFrame - carry : 0;
}

bool copyAsCDAudio (juce::AudioFormatReader& source, juce::AudioFormatWriter& target, juce::int64 start,
                    juce::int64 count)
{
    constexpr int block = 16384;
    juce::HeapBlock<int> left (block), right (block);
    int* readInto[] = { left.get(), right.get() };
    const int* writeFrom[] = { left.get(), right.get(), nullptr };

    for (juce::int64 done = 0; done < count;)
    {
        const auto n = (int) juce::jmin ((juce::int64) block, count - done);

        // Filling the leftover channel with a copy puts a mono source's only channel on both.
        if (! source.read (readInto, 2, start + done, n, true) || ! target.write (writeFrom, n))
            return false;

        done += n;
    }

    return true;
}
} // namespace SampleLayout
