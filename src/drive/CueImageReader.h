#pragma once

#include "drive/CueSheetParser.h"
#include "drive/DiscReader.h"

#include <memory>

// Reads a CUE sheet and its BINARY files as an audio CD in a drive: the layout of every index
// point, PREGAP and POSTGAP silence that is not in the files, the codes, the CD-Text of a
// CDTEXTFILE or of the sheet's own lines, and the audio, little-endian as CUE images hold it.
// Addresses are the sheet's positions, as every reader of CUE sheets counts them: address 0 (the
// disc's time 00:02:00) is track 1's first index point, an INDEX 00 of track 1 is hidden audio or a
// pause beyond the disc's first 150 blocks, which no image holds. As a drive reads the table of
// contents of a disc put in, the sheet is read once, when the session information is asked for (or
// by the first request after forgetDisc), and kept for the layout, the CD-Text and the audio. Every
// file it names must be a regular file in its folder, a CD-Text file no larger than one can be, and
// the disc no longer than a CD can hold; an index point of no length is refused.
class CueImageReader : public DiscReader
{
public:
    explicit CueImageReader (juce::File cueFile);
    ~CueImageReader() override;

    bool readSessionInformation (SessionInformation& information) override;
    std::optional<CDSession> readSessionLayout (int session) override;
    bool readRaw (int address, int blockCount, void* destination) override;
    std::optional<ImageFileRegion> findFileRegion (int address, int maxBlocks) override;
    std::unique_ptr<ICDText> readCDText() override;

    const juce::File& getCueFile() const { return cueFile; }

    // Forgets the sheet read: the next request reads it afresh, as a drive does with a new disc.
    void forgetDisc();

private:
    // A run of blocks of the disc: from one file, or silence (file -1).
    struct Extent
    {
        int address = 0, blocks = 0, file = -1, fileBlock = 0;
    };

    // An index point as placed on the disc.
    struct IndexPoint
    {
        int track = 0; // into layout
        int number = 0;
        CuePosition position;
        int address = 0;
    };

    bool load();
    bool checkImageFile (const juce::File& file, const juce::String& what);
    bool mapTracks();
    CDTrack mapTrack (const CueTrack& track);
    bool checkLengths();
    bool failAt (const IndexPoint& point, const juce::String& what);
    int advanceTo (CuePosition position);
    void addFileBlocks (int file, int from, juce::int64 to, int line);
    void addSilence (int blocks, int line);
    bool fitsOnADisc (juce::int64 blocks, int line);
    const Extent* findExtent (int address) const;
    bool readExtent (const Extent& extent, int address, int blocks, std::uint8_t* destination);

    const juce::File cueFile;
    std::optional<ParsedCueSheet> sheet;
    std::vector<juce::int64> fileBlocks;
    std::vector<Extent> extents;
    std::vector<CDTrack> layout; // every track of the sheet, in disc addresses
    std::vector<std::unique_ptr<juce::FileInputStream>> streams;

    // Where mapTracks stands, and the index points it has placed.
    std::vector<IndexPoint> points;
    int mapAddress = 0, mapFile = -1, mapBlock = 0;
    int tooLongAt = 0; // the line from which the disc would be longer than a CD can be
};
