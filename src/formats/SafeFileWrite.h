#pragma once

#include <juce_core/juce_core.h>

// Writes the data to a temporary file beside the target and moves it into place only when every
// byte is on the disk, so that a full disk or a crash during the write never damages the file that
// was there. Returns an empty text on success, else the reason; the target is then as it was.
juce::String writeFileSafely (const juce::File& target, const juce::MemoryBlock& data);
