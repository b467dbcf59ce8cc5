#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What a CD player does to a track recorded with pre-emphasis: the 50/15 microsecond de-emphasis
// shelf, H(s) = (1 + s * 15 us) / (1 + s * 50 us), which leaves low frequencies as they are and
// lowers the treble towards -10.5 dB. A first-order filter for 44.1 kHz audio.
class DeEmphasisFilter
{
public:
    // Filters samples [start, start + numSamples) of the buffer's first two channels in place when
    // `apply` is set. Otherwise they pass unchanged while the filter still follows them, so that a
    // de-emphasised stretch right after them starts without a jump.
    void process (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool apply);

    // Forgets the samples it has seen: for a jump to another place of the stream.
    void reset();

private:
    static constexpr int channels = 2;
    double previousInput[channels] {}, previousOutput[channels] {};
};
