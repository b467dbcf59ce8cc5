#pragma once

#include "support/TestHelpers.h"

// Independent readers of the disc images the image recorder writes.
namespace DiscImageTools
{
// `cdrdao show-toc` of the sheet, run on a copy whose INDEX 02 and later lines are made relative to
// the track's INDEX 01, as cdrdao reads them.
juce::String cdrdaoToc (const juce::File& cue);

// `cd-info` of the sheet: tracks, MCN and CD-Text.
juce::String cdInfo (const juce::File& cue);

// What libburn's cue reader makes of the sheet: "track N blocks B" lines and "packs P"; empty when
// it refuses the sheet.
juce::String libburnCueSession (const juce::File& cue);

// Each line of a tool's output without the spaces around it, ended by a line break; empty lines
// left out.
juce::String linesOf (const juce::String& text);

// The raw bytes of the file.
juce::MemoryBlock bytesOf (const juce::File& file);

// The bytes of a WAV file's samples.
juce::MemoryBlock wavSamples (const juce::File& wav);
} // namespace DiscImageTools
