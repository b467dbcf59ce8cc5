#pragma once

#include "disc/CDItem.h"
#include "disc/RawAudioFormat.h"

// Lays the disc's audio into raw CD audio, track by track, as its items place it: each item's index
// offset as silence, then its source's samples or its silence, and after the last item the silence
// that completes the last frame. A track's pause (index 0) goes with that track. The carry of
// samples from one item into the next crosses the tracks, so that tracks written one after the
// other, into one stream or several, join into exactly the disc.
class DiscAudioWriter
{
public:
    // A writer that reports says "Error writing data." itself; one that does not leaves the failure to
    // its caller (a measurement in the background has no one to show a message to; the test CD's
    // burn names the source), with getSourceFailure.
    explicit DiscAudioWriter (CDItem& disc, bool reportSourceErrors = true);

    // False after a source that cannot be read as far as its item needs, or a failed write.
    bool writeTrack (int track, RawAudioFormatWriter& out);

    // Which source failed and why, in words for the user; empty while none has (or when the output
    // failed).
    const juce::String& getSourceFailure() const { return sourceFailure; }

private:
    bool writeSilence (RawAudioFormatWriter& out, juce::int64 samples);
    bool copySource (const IndexItem& item, RawAudioFormatWriter& out, juce::int64 start, juce::int64 count);
    bool copyBytes (juce::InputStream& in, juce::int64 position, juce::int64 count, RawAudioFormatWriter& out);

    void noteFailure (const IndexItem& item, const juce::File& source, juce::int64 end,
                      const juce::AudioFormatReader* reader, bool writeFailed);

    CDItem& disc;
    const bool reportErrors;
    juce::String sourceFailure;
    int carry = 0;
    juce::HeapBlock<int> silence;
};
