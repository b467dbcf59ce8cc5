#pragma once

#include "app/UserInteraction.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// libFuzzer's entry point, defined by each target.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// What every fuzz target needs: a scratch folder of its own as home and temporary folder, and a
// user who dismisses every message at once.
namespace FuzzSupport
{
// The scratch folder, made on the first call; later calls give the same one.
const juce::File& scratchFolder();

bool writeInput (const juce::File& file, const uint8_t* data, size_t size);

// The input's parts between lines holding "#" (the separator "\n#\n"); parts the input does not
// reach are absent.
std::vector<std::optional<juce::MemoryBlock>> splitInput (const uint8_t* data, size_t size, int parts);
constexpr const char* partSeparator = "\n#\n";

// A data image of zeros with an ISO 9660 primary volume descriptor where the first one belongs.
juce::MemoryBlock minimalDataImage();

// Stops the run as a finding: libFuzzer saves the input that broke the rule.
void require (bool rule);
} // namespace FuzzSupport
