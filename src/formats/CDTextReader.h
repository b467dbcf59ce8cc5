#pragma once

#include "formats/CDTextCodec.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class CDItem;
class CDTextAccumulator;
class UserInteraction;

// Reads a pack file (CDTEXT.BIN) into a disc: every block in ISO 8859-1 or ASCII, in file order, the
// first as the disc's block 0. What cannot be read is reported through the interaction: an error
// ends the reading, a warning (a bad CRC, an invalid character, a block left out) lets it go on.
class CDTextReader
{
public:
    CDTextReader (CDItem& discToFill, juce::InputStream& source, UserInteraction& userInteraction);

    bool read();

private:
    struct StoredPack;

    // A block's packs lie from start to end; its character code is the size information's.
    struct Block
    {
        juce::int64 start = 0, end = 0;
        std::uint8_t characterCode = 0;
    };

    StoredPack packAt (juce::int64 position, juce::int64 end);
    bool findBlocks();
    bool readBlock (int index);
    bool readPacks (std::uint8_t type, const juce::String& crcMessage,
                    const std::function<void (const StoredPack&)>& visit);
    bool appendCharacters (const StoredPack& pack, CDTextAccumulator& text, bool tabRepeats, int from = 0,
                           bool firstStringOnly = false);
    bool readTexts (const CDText::TextKind& kind);
    bool readIdentification();
    bool readGenre();
    void readLanguage();

    CDItem& disc;
    juce::InputStream& stream;
    const juce::int64 fileSize;
    UserInteraction& ui;
    std::vector<Block> blocks;
    Block block;
    int blockIndex = 0;
};
