#pragma once

#include "drive/DiscReader.h"

// CD-Text packs as a drive hands them out (behind a 4-byte header) or a pack file holds them (bare,
// behind cdrecord's header, or followed by the zero byte of DDP images), decoded by the program's
// own CD-Text codec. Nothing when they hold no text; the codec reports damaged packs itself.
std::optional<CDTextReading> decodeCDTextPacks (const juce::MemoryBlock& bytes);
std::optional<CDTextReading> readCDTextPackFile (const juce::File& file);
