#include "drive/SubchannelIndexes.h"

#include <cdio/cdio.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

namespace
{
constexpr int formattedQ = 2;
constexpr int blockWithQ = 2352 + 16;
constexpr int positionAddress = 1; // ADR of the Q frames that carry track and index numbers

int fromBCD (std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0f); }

// Track * 100 + index of the block, from the block or a neighbour when the block's Q frame carries a
// code (ADR 2 or 3, at most one block in ten) instead of its position.
std::optional<int> positionKey (CdIo_t* cdio, int address)
{
    std::uint8_t block[blockWithQ];
    for (const int candidate : { address, address + 1, address - 1 })
    {
        if (candidate < 0
            || mmc_read_cd (cdio, block, candidate, 1, false, false, 0, true, false, 0, formattedQ, blockWithQ, 1)
                   != DRIVER_OP_SUCCESS)
            continue;

        const auto* q = block + 2352;
        if ((q[0] & 0x0f) == positionAddress)
            return fromBCD (q[1]) * 100 + fromBCD (q[2]);
    }
    return std::nullopt;
}

// The first block in [low, high] whose key is at least `key`; high + 1 when none.
std::optional<int> firstBlockReaching (CdIo_t* cdio, int low, int high, int key)
{
    while (low <= high)
    {
        const int middle = low + (high - low) / 2;
        const auto found = positionKey (cdio, middle);
        if (! found)
            return std::nullopt;
        if (*found >= key)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return low;
}
} // namespace

void findPregapsAndIndexes (CdIo_t* cdio, std::vector<CDTrack>& tracks, int firstTrackNumber, int sessionEnd)
{
    if (tracks.empty() || ! positionKey (cdio, tracks.front().start))
        return;

    for (size_t i = 1; i < tracks.size(); ++i)
    {
        const int number = firstTrackNumber + (int) i;
        if (auto pregap = firstBlockReaching (cdio, tracks[i - 1].start + 1, tracks[i].start, number * 100))
            tracks[i].pregapStart = juce::jmin (*pregap, tracks[i].start);
    }

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        auto& track = tracks[i];
        const int number = firstTrackNumber + (int) i;
        const int last = (i + 1 < tracks.size() ? tracks[i + 1].pregapStart : sessionEnd) - 1;
        const auto lastKey = positionKey (cdio, last);
        const int lastIndex = lastKey && *lastKey / 100 == number ? *lastKey % 100 : 1;

        for (int index = 2; index <= lastIndex; ++index)
            if (auto found = firstBlockReaching (cdio, track.start, last, number * 100 + index);
                found && *found <= last)
                track.indexes.add (*found - track.start);
    }
}
