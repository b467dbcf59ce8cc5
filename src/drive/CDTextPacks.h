#pragma once

#include "drive/ICDText.h"

#include <memory>

// CD-Text packs as a drive hands them out (behind a 4-byte header) or a pack file holds them (bare,
// behind cdrecord's header, or followed by the zero byte of DDP images), decoded by the program's
// own CD-Text codec. Null when they hold no text; the codec reports damaged packs itself.
std::unique_ptr<ICDText> decodeCDTextPacks (const juce::MemoryBlock& bytes);

// The largest pack file: cdrecord's header and 8 blocks of 256 packs of 18 bytes.
constexpr juce::int64 largestPackFileBytes = 4 + 8 * 256 * 18;

// Null too for a file that is not a regular one or is larger than a pack file can be.
std::unique_ptr<ICDText> readCDTextPackFile (const juce::File& file);

// Sets the six texts of a track (0 for the disc) that are not empty, from anything that has them;
// true when there was any.
template <typename Texts>
bool setTrackTexts (ICDText& text, int track, const Texts& from)
{
    const std::pair<int, juce::String> texts[] { { 0x80, from.title },      { 0x81, from.performer },
                                                 { 0x82, from.songwriter }, { 0x83, from.composer },
                                                 { 0x84, from.arranger },   { 0x85, from.message } };
    bool any = false;
    for (const auto& [packType, value] : texts)
    {
        if (value.isNotEmpty())
            text.setItem (packType, track, value);
        any = any || value.isNotEmpty();
    }
    return any;
}
