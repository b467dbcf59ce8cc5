#pragma once

#include "disc/CDItem.h"
#include "support/TestHelpers.h"

// Independent readers of the disc images the image recorder writes.
namespace DiscImageTools
{
// `cdrdao show-toc` of the sheet, run on a copy whose INDEX 02 and later lines are made relative to
// the track's INDEX 01, as cdrdao reads them.
juce::String cdrdaoToc (const juce::File& cue);

// Each track's control flags as cdrdao reads them from the sheet: "PRE", "DCP", "PRE DCP" or empty.
juce::StringArray cdrdaoFlags (const juce::File& cue);

// `cd-info` of the sheet: tracks, MCN and CD-Text.
juce::String cdInfo (const juce::File& cue);

// What libburn's cue reader makes of the sheet: "track N blocks B" lines and "packs P"; empty when
// it refuses the sheet.
juce::String libburnCueSession (const juce::File& cue);

// Each track's mode as libburn's cue reader makes it of the sheet: "track N mode M" lines.
juce::String libburnCueModes (const juce::File& cue);

// Each line of a tool's output without the spaces around it, ended by a line break; empty lines
// left out.
juce::String linesOf (const juce::String& text);

// Checks a CUE sheet against the DDP set of the same disc, as the format defines both: cdrdao, cd-info
// and libburn's cue reader each find every track, pregap, index point, ISRC and control flag
// (pre-emphasis, digital copy permitted) of the set's PQ descriptor (deciphered) 150 frames before
// its PQ time, and the MCN; libcdio reads from the sheet's
// BIN what the audio image holds from PQ 00:02:00 on; a data session noted in the sheet starts where
// the descriptor's data track does.
void expectSheetReadsAsDDP (const juce::File& cue, const juce::MemoryBlock& pqDescriptor, const juce::File& audioImage);

// Burns the disc onto an image recorder in the folder through the burn job, read-back included, as
// Start in the burn window does. Empty when it was burned, else what the burn had to say.
juce::String burnOnRecorder (CDItem& disc, const juce::File& recorder);

// The raw bytes of the file.
juce::MemoryBlock bytesOf (const juce::File& file);

// The bytes of a WAV file's samples.
juce::MemoryBlock wavSamples (const juce::File& wav);
} // namespace DiscImageTools
