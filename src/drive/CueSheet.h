#pragma once

#include "drive/DiscLayout.h"

// The cue sheet of an audio session stored as one BIN file. As every CUE sheet, it counts positions
// in the file from address 0 (the disc's time 00:02:00): the disc's first 150 blocks, its mandatory
// pause, are never in the file, and a track 1 that starts later (behind hidden audio or a longer
// pause) has an INDEX 00 at the file's start. Every other pregap is audio in the file under INDEX 00
// (never PREGAP or POSTGAP), every index point an INDEX line, with CATALOG, CDTEXTFILE, per-track
// FLAGS and ISRC. The sessions after the audio are noted in REM lines, which burning programs pass
// over.
namespace CueSheet
{
// "mm:ss:ff" of a position in the file, in blocks.
juce::String toMSF (int blocks);

juce::String write (const CDSession& session, const juce::String& binName, const juce::String& cdTextName);

// The REM lines the recorder keeps its disc's state in.
constexpr const char* nextSessionNote = "REM NEXT SESSION ";
constexpr const char* dataSessionNote = "REM DATA SESSION ";

juce::String nextSessionLine (int address);
juce::String dataSessionLine (const juce::String& isoName, int address);
} // namespace CueSheet
