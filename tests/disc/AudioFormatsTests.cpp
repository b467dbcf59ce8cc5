/*
 * Checks RawAudioFormat and DummyAudioFormat. RawAudioFormat reads and writes headerless 16-bit
 * little-endian audio at 44.1 kHz; DummyAudioFormat reads silence of whatever length is set on its
 * reader and makes no writer. Readers run over memory streams. Writers run over memory streams or
 * over CountingStream, which counts bytes and can refuse writes past a limit. That lets the tests
 * reach write failures and the 4 GiB limit without storing the data.
 */
#include "disc/DummyAudioFormat.h"
#include "disc/RawAudioFormat.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::AudioFormatReader> rawReaderOver (const void* data, size_t size)
{
    RawAudioFormat format;
    // The reader is given ownership of the stream. Because keepInternalCopy is true, the
    // MemoryInputStream copies the bytes, so the caller's buffer need not outlive the reader.
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (data, size, true), true));
}

TEST (RawAudioFormat, DescribesHeaderlessCDAudio)
{
    RawAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "Raw data file");
    EXPECT_EQ (format.getFileExtensions(), juce::StringArray (juce::String()));
    EXPECT_EQ (format.getPossibleSampleRates(), juce::Array<int> ({ 44100 }));
    EXPECT_EQ (format.getPossibleBitDepths(), juce::Array<int> ({ 16 }));
    EXPECT_TRUE (format.canDoStereo());
    EXPECT_TRUE (format.canDoMono());
}

TEST (RawAudioFormat, ReadsLittleEndianPairsAndSilenceBeyondTheEnd)
{
    // Ten bytes hold two whole stereo samples of 4 bytes each plus 2 bytes that are not counted,
    // so the length is 2.
    const unsigned char bytes[] = { 0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0xff, 0x7f, 0xaa, 0xbb };
    auto reader = rawReaderOver (bytes, sizeof (bytes));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_FALSE (reader->usesFloatingPointData);

    // The 9s show which values the read overwrote: samples 2 and 3 lie beyond the end and come
    // back as 0.
    int left[4] = { 9, 9, 9, 9 }, right[4] = { 9, 9, 9, 9 };
    int* channels[] = { left, right, nullptr };
    ASSERT_TRUE (reader->readSamples (channels, 2, 0, 0, 4));

    // Each 16-bit value lands in the top 16 bits of the int: 0x0001 becomes 1 << 16, 0xffff is -1,
    // 0x8000 is -32768, and 0x7fff is 32767.
    EXPECT_EQ (left[0], 1 << 16);
    EXPECT_EQ (right[0], -1 * 65536);
    EXPECT_EQ (left[1], -32768 * 65536);
    EXPECT_EQ (right[1], 32767 * 65536);
    for (int i : { 2, 3 })
    {
        EXPECT_EQ (left[i], 0);
        EXPECT_EQ (right[i], 0);
    }
}

TEST (RawAudioFormat, ReadsAcrossItsChunksFromAnyPosition)
{
    // 5000 stereo samples whose left value is the sample index and right is its negation.
    juce::MemoryOutputStream data;
    for (int i = 0; i < 5000; ++i)
    {
        data.writeShort ((short) i);
        data.writeShort ((short) -i);
    }

    auto reader = rawReaderOver (data.getData(), data.getDataSize());
    juce::AudioBuffer<float> buffer (2, 3000);
    // The read covers samples 1999 to 4998 of the 5000 written.
    reader->read (&buffer, 0, 3000, 1999, true, true);

    for (int i = 0; i < 3000; ++i)
    {
        // JUCE turns each 16-bit value into a float by dividing it by 32768.
        const auto expected = i + 1999 < 5000 ? (float) (i + 1999) / 32768.0f : 0.0f;
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), expected) << i;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), -expected) << i;
    }
}

// A sink that keeps only the number of bytes it was given, or refuses after a limit.
class CountingStream : public juce::OutputStream
{
public:
    // A negative refuseAfter means there is no limit.
    explicit CountingStream (juce::int64 refuseAfter = -1) : limit (refuseAfter) {}
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return size; }
    bool write (const void*, size_t n) override
    {
        // A write that would pass the limit is refused whole, and none of its bytes are counted.
        if (limit >= 0 && size + (juce::int64) n > limit)
            return false;
        size += (juce::int64) n;
        return true;
    }

    juce::int64 size = 0, limit;
};

TEST (RawAudioFormat, WritesInterleavedLittleEndianWithoutAHeader)
{
    RawAudioFormat format;
    juce::MemoryOutputStream refused; // a format that makes no writer leaves the stream to its owner
    EXPECT_EQ (format.createWriterFor (&refused, 44100.0, 2, 24, {}, 0), nullptr);

    auto* memory = new juce::MemoryOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (memory, 44100.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    // Only the top 16 bits are written, so 0x12340000 gives the bytes 34 12 and 0x80000000 gives
    // 00 80.
    const int left[] = { 1 << 16, -65536 }, right[] = { 0x12340000, (int) 0x80000000 };
    const int* stereo[] = { left, right, nullptr };
    ASSERT_TRUE (writer->write (stereo, 2));

    const int* leftOnly[] = { left, nullptr };
    ASSERT_TRUE (writer->write (leftOnly, 1)); // a missing right channel repeats the left

    // Three stereo samples at 4 bytes each make 12 bytes. The last two pairs, 01 00 and 01 00, are
    // the left value written twice.
    const unsigned char expected[] = { 0x01, 0x00, 0x34, 0x12, 0xff, 0xff, 0x00, 0x80, 0x01, 0x00, 0x01, 0x00 };
    ASSERT_EQ (memory->getDataSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (memory->getData(), expected, sizeof (expected)), 0);
}

TEST (RawAudioFormat, BytesThatAreAlreadySamplesAreWrittenAsTheyAreInWholeSamples)
{
    auto* memory = new juce::MemoryOutputStream();
    RawAudioFormatWriter writer (memory, 44100.0, 2);

    const unsigned char bytes[] = { 0x01, 0x00, 0x34, 0x12, 0xff, 0xff, 0x00, 0x80 };
    juce::MemoryInputStream in (bytes, sizeof (bytes), false);
    // A request of 3 bytes is refused without reading anything: the next call still gets all 8
    // bytes from the start.
    EXPECT_FALSE (writer.writeFromStream (in, 3)); // not a whole stereo sample
    EXPECT_FALSE (writer.hasFailed());
    ASSERT_TRUE (writer.writeFromStream (in, sizeof (bytes)));

    EXPECT_EQ (writer.getSamplesWritten(), 2);
    EXPECT_EQ (writer.getBytesWritten(), 8);
    ASSERT_EQ (memory->getDataSize(), sizeof (bytes));
    EXPECT_EQ (std::memcmp (memory->getData(), bytes, sizeof (bytes)), 0);

    // A stream that ends early: what it held is written, and the writer can go on.
    in.setPosition (4);
    // Only 4 of the 8 requested bytes remain from position 4. They are written, taking the total
    // from 8 to 12, but the call reports false.
    EXPECT_FALSE (writer.writeFromStream (in, sizeof (bytes)));
    EXPECT_FALSE (writer.hasFailed());
    EXPECT_EQ (writer.getBytesWritten(), 12);
}

TEST (RawAudioFormat, AMonoWriterWritesOneChannel)
{
    RawAudioFormat format;
    auto* memory = new juce::MemoryOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (memory, 44100.0, 1, 16, {}, 0));
    const int left[] = { 0x7fff0000, 1 << 16 };
    const int* channels[] = { left, nullptr };
    ASSERT_TRUE (writer->write (channels, 2));
    // Two mono samples at 2 bytes each make 4 bytes.
    EXPECT_EQ (memory->getDataSize(), 4u);
}

TEST (RawAudioFormat, AFailedWriteFailsEveryLaterWrite)
{
    RawAudioFormat format;
    // The limit of 8 bytes holds two stereo samples.
    auto* sink = new CountingStream (8);
    std::unique_ptr<RawAudioFormatWriter> writer (
        dynamic_cast<RawAudioFormatWriter*> (format.createWriterFor (sink, 44100.0, 2, 16, {}, 0)));

    const int samples[3] = {};
    const int* channels[] = { samples, samples, nullptr };
    EXPECT_TRUE (writer->write (channels, 2));
    // Three samples are 12 bytes, which is over the 8-byte limit.
    EXPECT_FALSE (writer->write (channels, 3)); // the stream refuses
    EXPECT_TRUE (writer->hasFailed());
    EXPECT_FALSE (writer->write (channels, 1)); // and stays failed, though this one would fit
    // None of the refused writes got through to the sink.
    EXPECT_EQ (sink->size, 8);
}

TEST (RawAudioFormat, StopsOneMebibyteShortOfFourGibibytes)
{
    RawAudioFormat format;
    auto* sink = new CountingStream();
    std::unique_ptr<RawAudioFormatWriter> writer (
        dynamic_cast<RawAudioFormatWriter*> (format.createWriterFor (sink, 44100.0, 2, 16, {}, 0)));

    constexpr int block = 1 << 20; // samples: 4 MiB per call
    std::vector<int> samples (block);
    const int* channels[] = { samples.data(), samples.data(), nullptr };

    const auto blocksThatFit = (RawAudioFormat::maximumBytes - 1) / (block * 4); // 1023
    for (juce::int64 i = 0; i < blocksThatFit; ++i)
        ASSERT_TRUE (writer->write (channels, block)) << i;

    // 3 MiB are left before the limit: one sample less fits, the full rest would reach it.
    const auto remainingSamples = (int) ((RawAudioFormat::maximumBytes - blocksThatFit * block * 4) / 4);
    ASSERT_EQ (remainingSamples, 3 * (1 << 20) / 4);
    EXPECT_TRUE (writer->write (channels, remainingSamples - 1));
    EXPECT_FALSE (writer->write (channels, 1));
    EXPECT_TRUE (writer->hasFailed());
    EXPECT_EQ (sink->size, RawAudioFormat::maximumBytes - 4);
}

TEST (DummyAudioFormat, GivesSilenceOfTheLengthItsUserSets)
{
    DummyAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "Dummy data file");
    EXPECT_FALSE (format.canDoMono());
    juce::MemoryOutputStream refused;
    EXPECT_EQ (format.createWriterFor (&refused, 44100.0, 2, 16, {}, 0), nullptr);

    // The reader needs no stream and starts with a length of 0, which the test then sets to 1000.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (nullptr, false));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 0);
    EXPECT_EQ (reader->numChannels, 2u);
    reader->lengthInSamples = 1000;

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.applyGain (0.0f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 1000);
    reader->read (&buffer, 0, 1000, 0, true, true);
    EXPECT_EQ (buffer.getMagnitude (0, 1000), 0.0f);
}
} // namespace
