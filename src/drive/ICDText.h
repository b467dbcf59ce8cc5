#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <tuple>

// The CD-Text of a disc as the engine takes it for writing and gives it back when reading: one text
// per block, pack type (0x80 TITLE to 0x87 GENRE, 0x8E ISRC/UPC) and track (0 for the disc), and each
// block's language, character set and genre text. Blocks count from 0; a block is there once
// anything of it is set.
class ICDText
{
public:
    static constexpr int isrcPackType = 0x8e;

    // Ignored; kept for the callers' set-up order.
    void setSetting (int) {}

    void setLanguageCode (int code, int block = 0);
    int getLanguageCode (int block = 0) const;
    void setCharacterCode (int code, int block = 0); // 0x00 ISO 8859-1, 0x01 ASCII
    int getCharacterCode (int block = 0) const;
    void setGenreText (const juce::String& text, int block = 0); // the genre's supplementary text
    juce::String getGenreText (int block = 0) const;

    void setItem (int packType, int track, const juce::String& text, int block = 0);
    // Empty when there is no such item.
    juce::String getItem (int packType, int track, int block = 0) const;
    bool hasItem (int packType, int track, int block = 0) const;

    // The highest track number that has an item (0 for disc texts only).
    int getLastTrack() const;

    // At least 1, at most 8.
    int getBlockCount() const { return blockCount; }

    // The packs (18 bytes each, CRC sealed) a recorder writes into the lead-in: every block with
    // TITLE to MESSAGE, DISC_ID and GENRE and the size information. ISRC and UPC items go into the
    // subcode instead and are not encoded. Empty when the texts of a block do not fit it.
    juce::MemoryBlock encodePacks (int firstTrack, int lastTrack) const;

private:
    struct Block
    {
        int languageCode = 9, characterCode = 0;
        juce::String genreText;
    };

    Block& blockAt (int block);
    const Block& blockAt (int block) const;

    std::array<Block, 8> blocks;
    int blockCount = 1;
    std::map<std::tuple<int, int, int>, juce::String> items; // by block, pack type and track
};
