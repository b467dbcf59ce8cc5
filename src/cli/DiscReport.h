#pragma once

#include "cli/MasterInput.h"

// What `tavlo info` tells of a master: its kind and state, the disc's texts and codes, its running
// time, and every track with its index points, ISRC, flags and texts; as text and as JSON.
namespace DiscReport
{
juce::String asText (const MasterInput& master);
juce::var asVar (const MasterInput& master);
} // namespace DiscReport
