#pragma once

#include "support/TestHelpers.h"

// Hand-written CUE/BIN disc images, as burning and ripping programs leave them: a BIN of raw CD
// audio (16-bit little-endian stereo, 2,352-byte blocks) filled with a known pattern, and a sheet.
namespace CueImages
{
constexpr int blockBytes = 2352;
constexpr int samplesPerBlock = 588;

// The value of sample i (counted from the start of the BIN) of a channel in a BIN of this seed.
int sampleOf (int seed, juce::int64 sample, int channel);

// The bytes of `blocks` blocks of pattern audio, starting at block `first` of the BIN.
juce::MemoryBlock patternBlocks (int seed, int first, int blocks);

// Writes name.bin with `blocks` blocks of pattern audio and name.cue with the sheet; "@BIN@" in the
// sheet stands for the BIN's file name. Returns the sheet.
juce::File write (const juce::File& folder, const juce::String& name, const juce::String& sheet, int blocks,
                  int seed = 1);

// mm:ss:ff of a block count, as sheets write times.
juce::String time (int blocks);

// Lines of a sheet: a TRACK line of an audio track followed by its body, an INDEX line at a block
// of the BIN, and the FILE line of the BIN that write() makes.
juce::String track (int number, const juce::String& body);
juce::String index (int number, int blocks);
const juce::String file = "FILE \"@BIN@\" BINARY\n";
} // namespace CueImages
