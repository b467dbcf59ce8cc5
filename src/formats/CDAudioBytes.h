#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Sources whose samples are stored exactly as a CD audio image stores them (16-bit stereo,
// little-endian, interleaved): raw CD audio, and the usual WAV file. Their bytes can go into the
// image as they are, without being decoded and encoded again.
namespace CDAudioBytes
{
// The position in the source's bytes of its first sample, when the reader made for it shows samples
// stored that way and agrees with the bytes found there; nothing otherwise.
std::optional<juce::int64> findFirstSample (juce::InputStream& source, juce::AudioFormatReader& reader);

// The header of a WAV file of CD audio (16-bit stereo PCM at 44.1 kHz) whose samples, dataBytes of
// them, follow it. reservedBytes > 0 puts a JUNK chunk of that many zero bytes before the format, as
// JUCE's WAV writer leaves room for a 64-bit size there.
juce::MemoryBlock wavHeader (juce::int64 dataBytes, int reservedBytes = 0);
} // namespace CDAudioBytes
