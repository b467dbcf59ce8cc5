#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

// WAV and AIFF files crafted chunk by chunk, sizes and counts lying where a test needs them to.
namespace CraftedAudio
{
using Bytes = juce::MemoryBlock;
using Writer = std::function<void (juce::MemoryOutputStream&)>;

constexpr juce::uint32 fourGigabytes = 0xfffffff0;

Bytes bytes (const Writer& write);

// A chunk with its padding, little-endian (RIFF) or big-endian (FORM); `announced` replaces the
// body's own size in its header.
Bytes riffChunk (const char* id, const Writer& body, std::optional<juce::uint32> announced = {});
Bytes formChunk (const char* id, const Writer& body, std::optional<juce::uint32> announced = {});

// The container around the chunks.
Bytes wav (const std::vector<Bytes>& chunks);
Bytes aiff (const std::vector<Bytes>& chunks);

Bytes fmt16BitStereo();
Bytes wavData (int frames); // silent samples
Bytes comm (juce::uint32 frames); // 16-bit stereo at 44.1 kHz
Bytes ssnd (int frames, juce::uint32 offset = 0); // silent samples

// CD audio with the given chunks between the format (or common) chunk and the samples.
Bytes soundWav (const std::vector<Bytes>& extra, int frames = 588);
Bytes soundAiff (const std::vector<Bytes>& extra, juce::uint32 frames = 588);

// An AIFF file whose 200 marker chunks each claim 65,535 markers.
Bytes manyMarkerChunks();
} // namespace CraftedAudio
