#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <utility>

// The CD-Text of a disc as the engine takes it for writing and gives it back when reading: one text
// per pack type (0x80 TITLE to 0x87 GENRE, 0x8E ISRC/UPC) and track (0 for the disc), and the
// language of the block.
class ICDText
{
public:
    static constexpr int isrcPackType = 0x8e;

    // Ignored; kept for the callers' set-up order.
    void setSetting (int) {}

    void setLanguageCode (int code) { languageCode = code; }
    int getLanguageCode() const { return languageCode; }

    void setItem (int packType, int track, const juce::String& text);
    // Empty when there is no such item.
    juce::String getItem (int packType, int track) const;
    bool hasItem (int packType, int track) const;

    // The highest track number that has an item (0 for disc texts only).
    int getLastTrack() const;

    // The packs (18 bytes each, CRC sealed) a recorder writes into the lead-in: one block in
    // ISO 8859-1 with TITLE to MESSAGE, DISC_ID and GENRE and the size information. ISRC and UPC
    // items go into the subcode instead and are not encoded. Empty when the texts do not fit one
    // block.
    juce::MemoryBlock encodePacks (int firstTrack, int lastTrack) const;

private:
    int languageCode = 9;
    std::map<std::pair<int, int>, juce::String> items;
};
