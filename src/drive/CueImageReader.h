#pragma once

#include "drive/CueSheetParser.h"
#include "drive/DiscReader.h"

#include <memory>

// Reads a CUE sheet and its BINARY files as an audio CD in a drive: the layout of every index
// point, PREGAP and POSTGAP silence that is not in the files, the codes, the CD-Text of a
// CDTEXTFILE or of the sheet's own lines, and the audio, little-endian as CUE images hold it.
// Addresses are the sheet's positions, as every reader of CUE sheets counts them: address 0 (the
// disc's time 00:02:00) is track 1's first index point, an INDEX 00 of track 1 is hidden audio or a
// pause beyond the disc's first 150 blocks, which no image holds. The sheet is read afresh for every
// request but the raw reads, so that a disc image replaced on disk is seen as a new disc.
class CueImageReader : public DiscReader
{
public:
    explicit CueImageReader (juce::File cueFile);
    ~CueImageReader() override;

    bool readSessionInformation (SessionInformation& information) override;
    std::optional<CDSession> readSessionLayout (int session) override;
    bool readRaw (int address, int blockCount, void* destination) override;
    std::unique_ptr<ICDText> readCDText() override;

    const juce::File& getCueFile() const { return cueFile; }

private:
    // A run of blocks of the disc: from one file, or silence (file -1).
    struct Extent
    {
        int address = 0, blocks = 0, file = -1, fileBlock = 0;
    };

    bool load();
    void mapTracks();
    int advanceTo (CuePosition position);
    void addFileBlocks (int file, int from, int to);
    void addSilence (int blocks);
    bool readExtent (const Extent& extent, int address, int blocks, std::uint8_t* destination);

    const juce::File cueFile;
    std::optional<ParsedCueSheet> sheet;
    std::vector<int> fileBlocks;
    std::vector<Extent> extents;
    std::vector<CDTrack> layout; // every track of the sheet, in disc addresses
    std::vector<std::unique_ptr<juce::FileInputStream>> streams;

    // Where mapTracks stands.
    int mapAddress = 0, mapFile = -1, mapBlock = 0;
};
