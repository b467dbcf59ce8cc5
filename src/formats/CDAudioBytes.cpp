/*
 * Finds where a 16-bit stereo source's samples begin in its byte stream, and builds WAV headers
 * for CD audio. findFirstSample takes offset 0 for a RawAudioFormatReader, or the data chunk's
 * start for a WAV whose chunk holds exactly the reader's frames. It then confirms that offset by
 * comparing the first, middle and last decoded samples with the bytes there. wavHeader writes the
 * RIFF, optional JUNK, fmt and data chunk headers in that order.
 */
#include "formats/CDAudioBytes.h"

#include "disc/AudioChunks.h"
#include "disc/RawAudioFormat.h"

namespace CDAudioBytes
{
namespace
{
// Sample `index` as the reader delivers it and as the bytes at `first` hold it.
bool bytesMatchReader (juce::InputStream& in, juce::int64 first, juce::AudioFormatReader& reader, juce::int64 index)
{
    // JUCE delivers integer samples at full 32-bit scale, so a 16-bit sample sits in the top half
    // of the int, hence the shift by 16 below.
    int left = 0, right = 0;
    int* channels[] = { &left, &right };
    unsigned char bytes[RawAudioFormat::bytesPerFrame];

    // The conditions short-circuit: a failed decode, seek or short read makes the check fail
    // instead of comparing unread bytes.
    return reader.read (channels, 2, index, 1, false) && in.setPosition (first + index * RawAudioFormat::bytesPerFrame)
           && in.read (bytes, sizeof (bytes)) == (int) sizeof (bytes)
           && (juce::int16) (bytes[0] | (bytes[1] << 8)) == (juce::int16) (left >> 16)
           && (juce::int16) (bytes[2] | (bytes[3] << 8)) == (juce::int16) (right >> 16);
}
} // namespace

std::optional<juce::int64> findFirstSample (juce::InputStream& in, juce::AudioFormatReader& reader)
{
    // Only 16-bit integer stereo can be byte-identical to CD audio; an empty source is refused,
    // which also keeps last below from being -1.
    if (reader.numChannels != 2 || reader.bitsPerSample != 16 || reader.usesFloatingPointData
        || reader.lengthInSamples <= 0)
        return {};

    std::optional<juce::int64> first;
    if (dynamic_cast<RawAudioFormatReader*> (&reader) != nullptr)
    {
        first = 0;
    }
    else if (reader.getFormatName() == juce::WavAudioFormat().getFormatName())
    {
        const auto data = AudioChunks::findWavDataChunk (in);
        // The size must match the reader's frame count, e.g. with 4-byte frames 176400 bytes for
        // 44100 samples; other chunk sizes leave first empty.
        if (data && data->size / RawAudioFormat::bytesPerFrame == reader.lengthInSamples)
            first = data->start;
    }

    // The reader is the judge: its first, middle and last samples must be the bytes found.
    const auto last = reader.lengthInSamples - 1;
    // For a one-sample source last is 0, so all three checks read sample 0.
    if (first && bytesMatchReader (in, *first, reader, 0) && bytesMatchReader (in, *first, reader, last / 2)
        && bytesMatchReader (in, *first, reader, last))
        return first;

    return {};
}

juce::MemoryBlock wavHeader (juce::int64 dataBytes, int reservedBytes)
{
    // The 12-byte RIFF header, the 24-byte fmt chunk and the 8-byte data chunk header.
    constexpr int canonicalBytes = 44;
    // The JUNK chunk's 8-byte header plus its body, e.g. reservedBytes 28 adds 36 bytes.
    const auto junkBytes = reservedBytes > 0 ? 8 + reservedBytes : 0;

    juce::MemoryOutputStream header; // JUCE's streams write little-endian, as WAV files hold numbers
    header.write ("RIFF", 4);
    // The RIFF size counts all that follows its own 8 bytes, e.g. 176400 data bytes without JUNK
    // give 176436.
    header.writeInt ((int) (juce::uint32) (dataBytes + canonicalBytes + junkBytes - 8));
    header.write ("WAVE", 4);
    if (reservedBytes > 0)
    {
        header.write ("JUNK", 4);
        header.writeInt (reservedBytes);
        header.writeRepeatedByte (0, (size_t) reservedBytes);
    }
    header.write ("fmt ", 4);
    // The fmt body: format tag, channels, rate, byte rate, block align and bits, 16 bytes in all.
    header.writeInt (16);
    header.writeShort (1); // PCM
    header.writeShort (2);
    header.writeInt (44100);
    // The byte rate is frames per second times the frame size, e.g. 176400 with 4-byte frames.
    header.writeInt (44100 * RawAudioFormat::bytesPerFrame);
    header.writeShort ((short) RawAudioFormat::bytesPerFrame);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int) (juce::uint32) dataBytes);
    return header.getMemoryBlock();
}
} // namespace CDAudioBytes
