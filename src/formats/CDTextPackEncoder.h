#pragma once

#include "disc/CDTextBlock.h"
#include "formats/CDTextCodec.h"

#include <vector>

// Lays out the packs of one CD-Text block. Sequence numbers count the block's packs from 0, and
// every header names the block.
class CDTextPackEncoder
{
public:
    // Per block 0 to 7: the sequence number of its last pack, its language.
    using BlockTable = std::array<std::uint8_t, CDTextBlock::maximumBlocks>;

    CDTextPackEncoder (int lastTrackNumber, int blockNumber);

    // Cuts the texts of one type into packs. The first binaryBytes of the block are data, not
    // characters. With followTracks each pack carries the track of its first byte, counted by the
    // terminators before it; otherwise every pack carries track 0.
    void addBlock (std::uint8_t type, std::vector<std::uint8_t> bytes, bool followTracks, std::size_t binaryBytes = 0);

    // The block's packs with its three size-information packs, which also name the last sequence
    // number and the language of every block.
    std::vector<CDText::Pack> finish (int firstTrack, int characterCode, const BlockTable& lastSequences,
                                      const BlockTable& languages);

    // The sequence number the block's last pack will have.
    int lastSequenceNumber() const;

private:
    void add (CDText::Pack& pack);

    const int lastTrack, block;
    std::vector<CDText::Pack> packs;
    std::array<int, 16> packCounts {}; // per type 0x80 to 0x8f
};
