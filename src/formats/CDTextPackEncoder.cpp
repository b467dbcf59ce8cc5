/*
 * Turns one block's texts into sealed packs. addBlock is called once per pack type, then finish
 * appends the three size-information packs and hands the vector over. Every pack passes through
 * add, which seals it and counts it under its type, so finish can record the counts per type.
 * lastSequenceNumber counts the size-information packs ahead, so it can be read before finish.
 */
#include "formats/CDTextPackEncoder.h"

#include <algorithm>

using namespace CDText;

CDTextPackEncoder::CDTextPackEncoder (int lastTrackNumber, int blockNumber)
    : lastTrack (lastTrackNumber), block (blockNumber)
{
}

void CDTextPackEncoder::addBlock (std::uint8_t type, std::vector<std::uint8_t> bytes, bool followTracks,
                                  std::size_t binaryBytes)
{
    // Pads with zeros to whole packs, e.g. 25 bytes become 36, three packs; the padding bytes
    // count as terminators below.
    bytes.resize ((bytes.size() + dataSize - 1) / dataSize * dataSize, 0);

    int track = 0;
    int position = 0;

    for (std::size_t start = 0; start < bytes.size(); start += dataSize)
    {
        Pack pack {};
        pack[0] = type;
        pack[1] = (std::uint8_t) track;
        pack[2] = (std::uint8_t) packs.size(); // one byte: exportCDText refuses a block that would wrap
        // The low four bits hold the characters of the current string written before this pack;
        // position carries over from the previous pack.
        pack[3] = (std::uint8_t) ((block << 4) | position);

        int terminators = 0;
        for (std::size_t i = 0; i < (std::size_t) dataSize; ++i)
        {
            const auto byte = bytes[start + i];
            pack[(std::size_t) headerSize + i] = byte;

            if (start + i < binaryBytes)
                continue;

            if (byte == 0)
            {
                position = 0;
                ++terminators;
            }
            else
            {
                // Held at 15 so that it fits in four bits beside the block number.
                position = std::min (position + 1, maximumCharacterPosition);
            }
        }

        if (followTracks)
            track = std::min (track + terminators, lastTrack);

        add (pack);
    }
}

std::vector<Pack> CDTextPackEncoder::finish (int firstTrack, int characterCode, const BlockTable& lastSequences,
                                             const BlockTable& languages)
{
    // Set by hand, because these packs are only counted by add after info has been filled.
    packCounts[PackType::sizeInformation - PackType::title] = sizeInformationPacks;

    std::array<std::uint8_t, sizeInformationPacks * dataSize> info {};
    info[0] = (std::uint8_t) characterCode;
    info[1] = (std::uint8_t) firstTrack;
    info[2] = (std::uint8_t) lastTrack;
    info[3] = 0; // no copy protection

    for (std::size_t type = 0; type < packCounts.size(); ++type)
        info[4 + type] = (std::uint8_t) packCounts[type];

    // In the 36 info bytes, bytes 4-19 hold the counts per type, 20-27 the last sequence numbers
    // and 28-35 the languages.
    std::copy (lastSequences.begin(), lastSequences.end(), info.begin() + 20);
    std::copy (languages.begin(), languages.end(), info.begin() + 28);

    for (int i = 0; i < sizeInformationPacks; ++i)
    {
        Pack pack {};
        pack[0] = PackType::sizeInformation;
        pack[1] = (std::uint8_t) i;
        pack[2] = (std::uint8_t) packs.size();
        pack[3] = (std::uint8_t) (block << 4);
        std::copy_n (info.begin() + i * dataSize, dataSize, pack.begin() + headerSize);
        add (pack);
    }

    return std::move (packs);
}

// E.g. 10 text packs give 12: they take sequence numbers 0-9, and the size information takes
// 10-12.
int CDTextPackEncoder::lastSequenceNumber() const { return (int) packs.size() + sizeInformationPacks - 1; }

void CDTextPackEncoder::add (Pack& pack)
{
    sealPack (pack);
    packs.push_back (pack);
    // Indexed by type minus 0x80, so only types 0x80 to 0x8f fit the 16 counters.
    ++packCounts[(std::size_t) (pack[0] - PackType::title)];
}
