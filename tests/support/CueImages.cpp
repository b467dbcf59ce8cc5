#include "support/CueImages.h"

namespace CueImages
{
int sampleOf (int seed, juce::int64 sample, int channel) { return TestHelpers::patternSample (sample, channel, seed); }

juce::MemoryBlock patternBlocks (int seed, int first, int blocks)
{
    juce::MemoryBlock bytes ((size_t) blocks * blockBytes);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    const auto firstSample = (juce::int64) first * samplesPerBlock;

    for (juce::int64 i = 0; i < (juce::int64) blocks * samplesPerBlock; ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto value = (juce::uint16) sampleOf (seed, firstSample + i, channel);
            *out++ = (juce::uint8) (value & 0xff);
            *out++ = (juce::uint8) (value >> 8);
        }
    return bytes;
}

juce::File write (const juce::File& folder, const juce::String& name, const juce::String& sheet, int blocks, int seed)
{
    const auto bin = folder.getChildFile (name + ".bin");
    const auto cue = folder.getChildFile (name + ".cue");
    bin.replaceWithData (patternBlocks (seed, 0, blocks).getData(), (size_t) blocks * blockBytes);
    cue.replaceWithText (sheet.replace ("@BIN@", bin.getFileName()), false, false, "\r\n");
    return cue;
}

juce::String time (int blocks)
{
    return juce::String::formatted ("%02d:%02d:%02d", blocks / 75 / 60, blocks / 75 % 60, blocks % 75);
}

juce::String track (int number, const juce::String& body)
{
    return "  TRACK " + juce::String (number).paddedLeft ('0', 2) + " AUDIO\n" + body;
}

juce::String index (int number, int blocks)
{
    return "    INDEX " + juce::String (number).paddedLeft ('0', 2) + " " + time (blocks) + "\n";
}
} // namespace CueImages
