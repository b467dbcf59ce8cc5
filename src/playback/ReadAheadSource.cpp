#include "playback/ReadAheadSource.h"

namespace
{
using Word = juce::uint64;

// A shared word: a 16-bit generation on top, a busy flag below it and a 47-bit count (a position or a number of
// samples; 47 bits last for a thousand years of CD audio). Counts of samples wrap around in 47 bits, which keeps
// their differences and, with a ring of a power of two, their places in the ring.
constexpr int generationShift = 48;
constexpr Word busyFlag = (Word) 1 << 47;
constexpr Word countMask = busyFlag - 1;

constexpr Word makeWord (juce::uint16 generation, Word count)
{
    return ((Word) generation << generationShift) | (count & countMask);
}

constexpr juce::uint16 generationOf (Word word) { return (juce::uint16) (word >> generationShift); }
constexpr Word countOf (Word word) { return word & countMask; }

// The filling side reads in pieces of this size, and waits until at least a piece fits before it reads again.
constexpr int readPiece = 8192;
constexpr int whileFullMs = 20;
constexpr int whileTakenMs = 1;

int powerOfTwoAtLeast (int samples)
{
    int size = 1;
    while (size < samples)
        size *= 2;
    return size;
}
} // namespace

ReadAheadSource::ReadAheadSource (juce::PositionableAudioSource* sourceToRead, bool deleteSourceWhenDeleted,
                                  juce::TimeSliceThread& readingThread, int bufferSamples, int numChannels)
    : source (sourceToRead, deleteSourceWhenDeleted), thread (readingThread),
      totalLength (sourceToRead->getTotalLength()), looping (sourceToRead->isLooping()),
      capacity (powerOfTwoAtLeast (juce::jmax (1024, bufferSamples))), ring (numChannels, capacity),
      // The first order differs from every side's generation, so that the filling side starts by following it
      // and the taking side by taking it up.
      order (makeWord (1, 0)), played (makeWord (0, 0)), head (0), tail (makeWord (0, 0)), takenOrder (makeWord (0, 0))
{
    ring.clear();
}

ReadAheadSource::~ReadAheadSource() { thread.removeTimeSliceClient (this); }

void ReadAheadSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The source belongs to the filling side while it is registered.
    thread.removeTimeSliceClient (this);
    source->prepareToPlay (samplesPerBlockExpected, sampleRate);
    thread.addTimeSliceClient (this);
}

void ReadAheadSource::releaseResources()
{
    thread.removeTimeSliceClient (this);
    source->releaseResources();
}

//==============================================================================
// The filling side.

int ReadAheadSource::useTimeSlice()
{
    if (! followOrder())
        return whileTakenMs;

    const auto used = (int) countOf (written - countOf (tail.load (std::memory_order_acquire)));
    const auto space = capacity - used;

    if (space < juce::jmin (readPiece, capacity / 2))
        return whileFullMs;

    fill (juce::jmin (space, readPiece));
    head.store (written, std::memory_order_release);
    filled.signal();
    return 0;
}

// After a seek the ring holds samples from elsewhere: it is emptied by moving its tail up to what was written,
// tagged with the new order's generation, and refilled from the new position. The taking side may be in the middle
// of a block: then the ring stays as it is for now, and the next time slice tries again.
bool ReadAheadSource::followOrder()
{
    const auto latest = order.load (std::memory_order_acquire);

    if (generationOf (latest) == fillGeneration)
        return true;

    auto current = tail.load (std::memory_order_relaxed);

    if ((current & busyFlag) != 0
        || ! tail.compare_exchange_strong (current, makeWord (generationOf (latest), written),
                                           std::memory_order_acq_rel, std::memory_order_relaxed))
        return false;

    fillGeneration = generationOf (latest);
    source->setNextReadPosition ((juce::int64) countOf (latest));
    return true;
}

void ReadAheadSource::fill (int numSamples)
{
    const auto start = (int) (written & (Word) (capacity - 1));
    const auto first = juce::jmin (numSamples, capacity - start);

    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&ring, start, first));

    if (numSamples > first)
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&ring, 0, numSamples - first));

    written = countOf (written + (Word) numSamples);
}

//==============================================================================
// The taking side.

void ReadAheadSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto numSamples = info.numSamples;

    if (numSamples <= 0)
        return;

    if (beginTaking() >= numSamples)
    {
        copyOut (info);
        taken = countOf (taken + (Word) numSamples);
        ringPosition += numSamples;
    }
    else
    {
        info.clearActiveBufferRegion();
        ++misses;
    }

    endTaking();
    position += numSamples;
    skipAheadWhenFarBehind();
    played.store (makeWord (generationOf (takenOrder), (Word) position), std::memory_order_release);
}

// Marks the ring busy, so that the filling side leaves it as it is, takes up the latest order and drops the
// samples that the position has passed. Returns how many samples the ring holds from the position on: none when
// it holds samples of an earlier order.
int ReadAheadSource::beginTaking()
{
    auto current = tail.load (std::memory_order_relaxed);

    // Fails only when the filling side has just emptied the ring; then the new tail counts.
    while (! tail.compare_exchange_weak (current, current | busyFlag, std::memory_order_acquire,
                                         std::memory_order_relaxed))
    {
    }

    taken = countOf (current);
    ringGeneration = generationOf (current);

    if (const auto latest = order.load (std::memory_order_acquire); latest != takenOrder)
    {
        takenOrder = latest;
        position = ringPosition = (juce::int64) countOf (latest);
    }

    if (ringGeneration != generationOf (takenOrder))
        return 0;

    auto available = (juce::int64) countOf (head.load (std::memory_order_acquire) - taken);
    const auto passed = juce::jmin (available, position - ringPosition);
    taken = countOf (taken + (Word) passed);
    ringPosition += passed;
    available -= passed;

    return ringPosition == position ? (int) juce::jmin (available, (juce::int64) capacity) : 0;
}

// Reads the ring through its channel pointers only: the buffer's other state (its flag for silence) belongs to the
// filling side.
void ReadAheadSource::copyOut (const juce::AudioSourceChannelInfo& info)
{
    const auto start = (int) (taken & (Word) (capacity - 1));
    const auto first = juce::jmin (info.numSamples, capacity - start);

    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
    {
        auto* out = info.buffer->getWritePointer (channel, info.startSample);

        if (channel >= ring.getNumChannels())
        {
            juce::FloatVectorOperations::clear (out, info.numSamples);
            continue;
        }

        const auto* in = ring.getReadPointer (channel);
        juce::FloatVectorOperations::copy (out, in + start, first);
        juce::FloatVectorOperations::copy (out + first, in, info.numSamples - first);
    }
}

void ReadAheadSource::endTaking() { tail.store (makeWord (ringGeneration, taken), std::memory_order_release); }

// Skipping more than the ring holds costs more than reading from further on: the filling side is sent ahead.
void ReadAheadSource::skipAheadWhenFarBehind()
{
    if (position - ringPosition <= capacity)
        return;

    auto expected = takenOrder;
    const auto ahead = makeWord ((juce::uint16) (generationOf (takenOrder) + 1), (Word) position);

    // Fails when a seek came in meanwhile: the next block takes that up.
    if (order.compare_exchange_strong (expected, ahead, std::memory_order_release, std::memory_order_relaxed))
    {
        takenOrder = ahead;
        ringPosition = position;
    }
}

bool ReadAheadSource::waitUntilReady (int numSamples, int timeoutMs)
{
    const auto started = juce::Time::getMillisecondCounter();

    for (;;)
    {
        const auto available = beginTaking();
        endTaking();

        if (available >= numSamples)
            return true;

        const auto waited = (int) (juce::Time::getMillisecondCounter() - started);

        if (waited >= timeoutMs || ! filled.wait (timeoutMs - waited))
            return false;
    }
}

//==============================================================================
void ReadAheadSource::setNextReadPosition (juce::int64 newPosition)
{
    newPosition = juce::jlimit ((juce::int64) 0, (juce::int64) countMask, newPosition);

    if (newPosition == currentPosition())
        return;

    auto latest = order.load (std::memory_order_relaxed);

    while (! order.compare_exchange_weak (latest,
                                          makeWord ((juce::uint16) (generationOf (latest) + 1), (Word) newPosition),
                                          std::memory_order_release, std::memory_order_relaxed))
    {
    }

    thread.moveToFrontOfQueue (this);
}

juce::int64 ReadAheadSource::getNextReadPosition() const
{
    const auto at = currentPosition();
    return looping && totalLength > 0 ? at % totalLength : at;
}

// The taking side's position, or where the latest seek sends it when it has not taken that up yet.
juce::int64 ReadAheadSource::currentPosition() const
{
    const auto reached = played.load (std::memory_order_acquire);
    const auto latest = order.load (std::memory_order_acquire);
    return (juce::int64) countOf (generationOf (reached) == generationOf (latest) ? reached : latest);
}
