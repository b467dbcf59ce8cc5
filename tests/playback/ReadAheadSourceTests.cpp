#include "playback/ReadAheadSource.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using juce::int64;

constexpr int blockSize = 256;
constexpr int readAhead = 4096;

// A source whose samples tell their own position (the right channel negated), and whose reading a test can hold
// up, as a slow disk would.
class CountingSource : public juce::PositionableAudioSource
{
public:
    CountingSource() { reading.signal(); }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        reading.wait (-1);
        for (int i = 0; i < info.numSamples; ++i)
        {
            info.buffer->setSample (0, info.startSample + i, (float) (next + i));
            info.buffer->setSample (1, info.startSample + i, -(float) (next + i));
        }
        next += info.numSamples;
    }

    void setNextReadPosition (int64 newPosition) override { next = newPosition; }
    int64 getNextReadPosition() const override { return next; }
    int64 getTotalLength() const override { return 1 << 22; }
    bool isLooping() const override { return false; }

    juce::WaitableEvent reading { true };

private:
    std::atomic<int64> next { 0 };
};

class ReadAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        thread.startThread();
        ahead.prepareToPlay (blockSize, 44100.0);
    }

    // The read-ahead thread is held up inside the source before the ring is released.
    void TearDown() override
    {
        counting->reading.signal();
        ahead.releaseResources();
    }

    // Takes the next block, without waiting, and checks it against the position it should come from: either
    // every sample of it, or silence counted as a miss. True when it was a miss.
    bool takeBlockAt (int64 position)
    {
        const auto missesBefore = ahead.getMisses();
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        ahead.getNextAudioBlock ({ &block, 0, blockSize });
        const auto missed = ahead.getMisses() != missesBefore;

        for (int i = 0; i < blockSize; ++i)
        {
            const auto expected = missed ? 0.0f : (float) (position + i);
            EXPECT_EQ (block.getSample (0, i), expected) << "sample " << position + i;
            EXPECT_EQ (block.getSample (1, i), -expected) << "sample " << position + i;
        }

        EXPECT_EQ (ahead.getNextReadPosition(), position + blockSize);
        return missed;
    }

    juce::TimeSliceThread thread { "read ahead" };
    CountingSource* counting = new CountingSource();
    ReadAheadSource ahead { counting, true, thread, readAhead, 2 };
};

TEST_F (ReadAheadTest, BlocksWhoseSamplesComeLatePlaySilenceAndThePositionStaysExact)
{
    int64 position = 0;

    for (int block = 0; block < 4; ++block, position += blockSize)
    {
        ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
        EXPECT_FALSE (takeBlockAt (position));
    }

    // Held up, the reading falls behind: what the ring holds plays out, then every block is a miss.
    counting->reading.reset();
    int misses = 0;

    for (int block = 0; block < 3 * readAhead / blockSize; ++block, position += blockSize)
        misses += takeBlockAt (position) ? 1 : 0;

    EXPECT_GE (misses, readAhead / blockSize);
    EXPECT_EQ (ahead.getMisses(), misses);

    // Once the reading goes on, the samples the position passed are skipped.
    counting->reading.signal();
    ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
    EXPECT_FALSE (takeBlockAt (position));
    position += blockSize;
    ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
    EXPECT_FALSE (takeBlockAt (position));
}

TEST_F (ReadAheadTest, BeforeTheFirstReadEveryBlockMissesThenPlaysFromItsOwnPosition)
{
    // A short wait (the position is 8 blocks in) and a long one (beyond what the ring holds) before any sample is
    // read at all.
    for (const int missedBlocks : { 8, 3 * readAhead / blockSize })
    {
        counting->reading.reset();
        const int64 start = 10000;
        ahead.setNextReadPosition (start);
        EXPECT_EQ (ahead.getNextReadPosition(), start);
        int64 position = start;

        for (int block = 0; block < missedBlocks; ++block, position += blockSize)
            EXPECT_TRUE (takeBlockAt (position)) << "block " << block;

        counting->reading.signal();
        ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
        EXPECT_FALSE (takeBlockAt (position));
    }
}

TEST_F (ReadAheadTest, SeeksRefillTheRingFromTheirPosition)
{
    for (const int64 target : { (int64) 5000, (int64) 100, (int64) 100 + readAhead / 2, (int64) 2000000 })
    {
        ahead.setNextReadPosition (target);
        EXPECT_EQ (ahead.getNextReadPosition(), target);
        ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
        EXPECT_FALSE (takeBlockAt (target));
        ASSERT_TRUE (ahead.waitUntilReady (blockSize, 5000));
        EXPECT_FALSE (takeBlockAt (target + blockSize));
    }
}

TEST_F (ReadAheadTest, SeeksFromAnotherThreadWhileBlocksAreTakenNeverTearABlock)
{
    // Every block is either a run of consecutive samples or silence counted as a miss, whatever the timing.
    std::atomic<bool> done { false };
    int torn = 0, whole = 0;

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int n = 0; ! done; ++n)
            {
                const auto missesBefore = ahead.getMisses();
                ahead.getNextAudioBlock ({ &block, 0, blockSize });
                const auto missed = ahead.getMisses() != missesBefore;
                const auto first = missed ? 0.0f : block.getSample (0, 0);

                bool intact = true;
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto expected = missed ? 0.0f : first + (float) i;
                    intact = intact && block.getSample (0, i) == expected && block.getSample (1, i) == -expected;
                }

                torn += intact ? 0 : 1;
                whole += intact && ! missed ? 1 : 0;

                if (n % 8 == 0)
                    ahead.waitUntilReady (blockSize, 1);
            }
        });

    juce::Random random (7);
    for (const auto end = juce::Time::getMillisecondCounter() + 1000; juce::Time::getMillisecondCounter() < end;)
    {
        ahead.setNextReadPosition (random.nextInt (1 << 20));
        juce::Thread::sleep (random.nextInt (3));
    }

    done = true;
    audioThread.join();
    EXPECT_EQ (torn, 0);
    EXPECT_GT (whole, 100);
}
} // namespace
