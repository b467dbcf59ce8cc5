#pragma once

#include "drive/DiscLayout.h"

// The cue sheet of an audio session stored as one BIN file that starts with track 1's pregap: every
// pregap is audio in the file under INDEX 00 (never PREGAP or POSTGAP), every index point an INDEX
// line, with CATALOG, CDTEXTFILE and per-track ISRC. The sessions after the audio are noted in REM
// lines, which burning programs pass over.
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
