#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

struct TrackTexts
{
    juce::String title, performer, songwriter, composer, arranger, message;
};

// Where an index point lies: a frame of one of the sheet's files.
struct CuePosition
{
    int file = 0; // index into ParsedCueSheet::files
    int frame = 0;
    int line = 0; // of the sheet, counting from 1
};

struct CueTrack
{
    int number = 0;
    int session = 1;
    bool audio = true;
    std::map<int, CuePosition> indexes; // by index number
    int pregapFrames = 0, postgapFrames = 0; // silence that is not in the file
    int pregapLine = 0, postgapLine = 0;
    juce::String isrc;
    bool preEmphasis = false, copyPermitted = false; // FLAGS PRE, FLAGS DCP
    TrackTexts texts;
};

// A CUE sheet as burning and ripping programs write it: the FILE lines with their tracks, every
// INDEX point, PREGAP and POSTGAP silence, FLAGS, ISRC, CATALOG, the inline CD-Text of the disc and
// the tracks, CDTEXTFILE and the session marks (REM SESSION nn, or REM DATA SESSION for a data
// session whose image lies beside the sheet). Text is read as UTF-8 when it is valid UTF-8 and as
// ISO 8859-1 otherwise, as the programs that write sheets differ. A sheet comes from whoever made
// the image: it is read in one pass, only up to a size no CD's sheet reaches, its files must lie in
// its folder, and no time may lie beyond the longest a CD can be.
struct ParsedCueSheet
{
    // The sheet of a CD with 99 tracks and every text is a few tens of kilobytes.
    static constexpr juce::int64 largestBytes = 256 * 1024;

    juce::Array<juce::File> files; // BINARY files, resolved inside the sheet's folder
    juce::Array<int> fileLines; // the line of each FILE
    std::vector<CueTrack> tracks;
    juce::String catalog;
    TrackTexts texts;
    juce::File cdTextFile; // CDTEXTFILE, when the sheet names one
    bool dataSessionFollows = false; // "REM DATA SESSION": an ISO image beside, burned after the audio

    int getSessionCount() const;

    // Parses the sheet; nothing and an explanation for the user when it cannot be used as a disc.
    static std::optional<ParsedCueSheet> parse (const juce::File& cueFile, juce::String& error);
};
