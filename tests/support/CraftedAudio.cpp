#include "support/CraftedAudio.h"

namespace CraftedAudio
{
namespace
{
// A chunk with its padding; `announced` replaces the body's own size in the header.
Bytes chunk (const char* id, const Bytes& body, bool bigEndian, std::optional<juce::uint32> announced)
{
    return bytes (
        [&] (juce::MemoryOutputStream& out)
        {
            out.write (id, 4);
            const auto size = (int) announced.value_or ((juce::uint32) body.getSize());
            bigEndian ? out.writeIntBigEndian (size) : out.writeInt (size);
            out << body;
            if ((body.getSize() & 1) != 0)
                out.writeByte (0);
        });
}

Bytes container (const char* magic, const char* kind, const std::vector<Bytes>& chunks, bool bigEndian)
{
    return bytes (
        [&] (juce::MemoryOutputStream& out)
        {
            juce::MemoryBlock body;
            for (const auto& c : chunks)
                body.append (c.getData(), c.getSize());

            out.write (magic, 4);
            const auto size = (int) body.getSize() + 4;
            bigEndian ? out.writeIntBigEndian (size) : out.writeInt (size);
            out.write (kind, 4);
            out << body;
        });
}
} // namespace

Bytes bytes (const Writer& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

Bytes riffChunk (const char* id, const Writer& body, std::optional<juce::uint32> announced)
{
    return chunk (id, bytes (body), false, announced);
}

Bytes formChunk (const char* id, const Writer& body, std::optional<juce::uint32> announced)
{
    return chunk (id, bytes (body), true, announced);
}

Bytes wav (const std::vector<Bytes>& chunks) { return container ("RIFF", "WAVE", chunks, false); }
Bytes aiff (const std::vector<Bytes>& chunks) { return container ("FORM", "AIFF", chunks, true); }

Bytes fmt16BitStereo()
{
    return riffChunk ("fmt ",
                      [] (auto& o)
                      {
                          o.writeShort (1);
                          o.writeShort (2);
                          o.writeInt (44100);
                          o.writeInt (44100 * 4);
                          o.writeShort (4);
                          o.writeShort (16);
                      });
}

Bytes wavData (int frames)
{
    return riffChunk ("data", [=] (auto& o) { o.writeRepeatedByte (0, (size_t) frames * 4); });
}

Bytes soundWav (const std::vector<Bytes>& extra, int frames)
{
    std::vector<Bytes> chunks { fmt16BitStereo() };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    chunks.push_back (wavData (frames));
    return wav (chunks);
}

Bytes comm (juce::uint32 frames)
{
    return formChunk ("COMM",
                      [=] (auto& o)
                      {
                          o.writeShortBigEndian (2);
                          o.writeIntBigEndian ((int) frames);
                          o.writeShortBigEndian (16);
                          const unsigned char rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
                          o.write (rate44100, sizeof (rate44100));
                      });
}

Bytes ssnd (int frames, juce::uint32 offset)
{
    return formChunk ("SSND",
                      [=] (auto& o)
                      {
                          o.writeIntBigEndian ((int) offset);
                          o.writeIntBigEndian (0);
                          o.writeRepeatedByte (0, (size_t) frames * 4);
                      });
}

Bytes soundAiff (const std::vector<Bytes>& extra, juce::uint32 frames)
{
    std::vector<Bytes> chunks { comm (frames) };
    chunks.insert (chunks.end(), extra.begin(), extra.end());
    chunks.push_back (ssnd (588));
    return aiff (chunks);
}

Bytes manyMarkerChunks()
{
    std::vector<Bytes> chunks { comm (588) };
    for (int i = 0; i < 200; ++i)
        chunks.push_back (formChunk ("MARK", [] (auto& o) { o.writeShortBigEndian ((short) 0xffff); }));
    chunks.push_back (ssnd (588));
    return aiff (chunks);
}
} // namespace CraftedAudio
