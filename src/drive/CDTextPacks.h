#pragma once

#include "drive/ICDText.h"

#include <functional>
#include <memory>

class CDItem;

// CD-Text packs as a drive hands them out (behind a 4-byte header) or a pack file holds them (bare,
// behind cdrecord's header, or followed by the zero byte of DDP images), decoded by the program's
// own CD-Text codec. Null when they hold no text; the codec reports damaged packs itself.
std::unique_ptr<ICDText> decodeCDTextPacks (const juce::MemoryBlock& bytes);

// The largest pack file: cdrecord's header and 8 blocks of 256 packs of 18 bytes.
constexpr juce::int64 largestPackFileBytes = 4 + 8 * 256 * 18;

// Null too for a file that is not a regular one or is larger than a pack file can be.
std::unique_ptr<ICDText> readCDTextPackFile (const juce::File& file);

// Puts every CD-Text block of the disc into the engine's form: the disc's fields, the texts of each
// track (its index-1 item) under its track number; empty texts are left out.
void putDiscTexts (ICDText& text, const CDItem& disc);

// Takes every block of the engine's form into the disc, each text passed through `clean`: the
// disc's fields and the texts of every index-1 item by its track number. Blocks the texts have not
// are removed from the disc.
void takeDiscTexts (CDItem& disc, const ICDText& text, const std::function<juce::String (const juce::String&)>& clean);

// Sets the six texts of a track (0 for the disc) that are not empty, from anything that has them;
// true when there was any.
template <typename Texts>
bool setTrackTexts (ICDText& text, int track, const Texts& from, int block = 0)
{
    const std::pair<int, juce::String> texts[] { { 0x80, from.title },      { 0x81, from.performer },
                                                 { 0x82, from.songwriter }, { 0x83, from.composer },
                                                 { 0x84, from.arranger },   { 0x85, from.message } };
    bool any = false;
    for (const auto& [packType, value] : texts)
    {
        if (value.isNotEmpty())
            text.setItem (packType, track, value, block);
        any = any || value.isNotEmpty();
    }
    return any;
}
