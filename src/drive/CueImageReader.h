#pragma once

#include "drive/CueSheetParser.h"
#include "drive/DiscReader.h"

#include <memory>

// Reads a CUE sheet and its BINARY files as an audio CD in a drive: the layout of every index
// point, PREGAP and POSTGAP silence that is not in the files, the codes, the CD-Text of a
// CDTEXTFILE or of the sheet's own lines, and the audio, little-endian as CUE images hold it.
// Addresses count from track 1 index 1 as on a disc; a pregap of track 1 in the file reaches back to
// -150 at most, and what lies before that is no part of the disc. The sheet is read afresh for every request but the raw reads, so that a disc image replaced
// on disk is seen as a new disc.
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
    void shiftByLeadPregap();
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
    int mapStart = 0; // the first address: -150 when the sheet holds track 1's lead pregap
};
