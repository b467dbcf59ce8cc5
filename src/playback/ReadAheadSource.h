#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Reads a source ahead on a background thread into a ring of samples, from which the audio callback takes its
// blocks without ever waiting: one thread fills the ring, one thread takes from it, and they meet only through
// atomic counters. When a block's samples are not in the ring yet (a miss), the block is silent and the position
// advances all the same, so that everything after it keeps its place; the samples that arrive late are skipped.
//
// A seek is an order to the filling thread, which empties the ring and refills it from the new position. It empties
// the ring only while no block is being taken from it, so neither side waits for the other. Any source can be read
// ahead this way (a file, a filter over a file), and the blocks taken can go on through further sources.
class ReadAheadSource : public juce::PositionableAudioSource, private juce::TimeSliceClient
{
public:
    // Reads `source` ahead by bufferSamples (rounded up to a power of two) once prepared, on `thread`, which must
    // outlive this source. The source's length and looping are taken as they are now.
    ReadAheadSource (juce::PositionableAudioSource* source, bool deleteSourceWhenDeleted, juce::TimeSliceThread& thread,
                     int bufferSamples, int numChannels);
    ~ReadAheadSource() override;

    // Prepares the source and starts reading ahead; releaseResources stops reading.
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    // Takes the next block from the ring, or plays silence when its samples are not all there. Never waits.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    // From any thread. A seek to where the source already is keeps what was read ahead.
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override { return totalLength; }
    bool isLooping() const override { return looping; }

    // From the thread that takes the blocks: true once the next numSamples are in the ring, waiting up to
    // timeoutMs for them.
    bool waitUntilReady (int numSamples, int timeoutMs);

    // How many blocks were silent because their samples had not been read in time.
    int getMisses() const noexcept { return misses; }

private:
    using Word = juce::uint64;

    int useTimeSlice() override;
    bool followOrder();
    void fill (int numSamples);

    int beginTaking();
    void copyOut (const juce::AudioSourceChannelInfo& info);
    void endTaking();
    void skipAheadWhenFarBehind();
    juce::int64 currentPosition() const;

    juce::OptionalScopedPointer<juce::PositionableAudioSource> source;
    juce::TimeSliceThread& thread;
    const juce::int64 totalLength;
    const bool looping;
    const int capacity;
    juce::AudioBuffer<float> ring;
    juce::WaitableEvent filled;

    // Shared by the two sides; each word carries a generation (one per seek) and a count.
    std::atomic<Word> order; // where the ring is to be filled from; written by seeks
    std::atomic<Word> played; // the position the taking side has reached; written by it
    std::atomic<Word> head; // samples written into the ring so far; written by the filling side
    std::atomic<Word> tail; // samples taken so far, the generation they belong to and, while a block is being
        // taken, the busy flag; written by the taking side, and by the filling side to empty it
    std::atomic<int> misses { 0 };

    // The filling side's own.
    juce::uint16 fillGeneration = 0;
    Word written = 0;

    // The taking side's own.
    Word takenOrder;
    juce::int64 position = 0; // where the taking side plays
    juce::int64 ringPosition = 0; // where the sample at the tail belongs, when the ring holds samples of takenOrder
    Word taken = 0;
    juce::uint16 ringGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadAheadSource)
};
