#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Addresses count 2,352-byte blocks, track 1 index 1 at 0. Track 1's first 150 blocks (-150 to -1)
// come before address 0 and are not part of any layout.
namespace DiscUnits
{
constexpr int blockBytes = 2352;
constexpr int dataSectorBytes = 2048;
constexpr int leadInPregapBlocks = 150;
constexpr int blocksPerMinute = 4500;
constexpr int blankDiscBlocks = 80 * blocksPerMinute; // an 80-minute CD-R
// 99:59:74, the latest time a CD's sub-channel can tell (from the start of the disc's first pause).
constexpr int latestDiscTime = 100 * blocksPerMinute - 1;
// After a session left open: its lead-out (90 s), the next lead-in (60 s) and the first pregap (2 s).
constexpr int sessionGapBlocks = 6750 + 4500 + 150;
constexpr double cdSpeedFactor = 176.4; // KB/s for "1 x" on CD media
constexpr double dvdSpeedFactor = 1385.0;
} // namespace DiscUnits

// Where a run of a disc image's blocks lies unchanged in one of its files: the file, the byte offset
// of the run's first block in it and how many blocks follow there without a break.
struct ImageFileRegion
{
    juce::File file;
    juce::int64 offset = 0;
    int blocks = 0;
};

// One track of an audio session, written or read: where its pregap (index 0) and its index 1 start,
// its last block, its further index points as offsets from its start, its ISRC and the two flags of
// its Q sub-channel's control field that audio tracks carry.
struct CDTrack
{
    int pregapStart = 0;
    int start = 0;
    int end = 0; // last block of the track, inclusive
    int postgapStart = 0; // end when there is no post-gap
    juce::String isrc; // 12 characters, or empty
    juce::Array<int> indexes; // offsets from start of index 2, 3, ... in order
    bool isData = false;
    bool preEmphasis = false; // the audio is pre-emphasised (50/15 us)
    bool copyPermitted = false; // digital copying is permitted

    int getLengthInBlocks() const { return end + 1 - pregapStart; }
};

// The layout of one session: the tracks in order and the MCN. Built by the burner for writing, and
// given back by a drive when a written disc is read.
struct CDSession
{
    juce::String mcn; // 13 digits, or empty
    std::vector<CDTrack> tracks;
    bool isDataSession = false;

    // The first block after the session's last track (0 for an empty session).
    int getEndAddress() const { return tracks.empty() ? 0 : tracks.back().end + 1; }
};

// What the session information of a disc holds (the MMC header's first and last session).
struct SessionInformation
{
    int firstSession = 0;
    int lastSession = 0;
};
