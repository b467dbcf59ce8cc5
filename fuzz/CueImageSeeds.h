#pragma once

#include <juce_core/juce_core.h>

// Seeds of the CUE image target: the image recorder's own sheet with its BIN and CD-Text file, and
// hand-written sheets as other programs write them (PREGAP and POSTGAP, a second session, Latin-1
// texts, one BIN named twice) and as hostile ones do (names of a link and of a pipe).
namespace CueImageSeeds
{
bool write (const juce::File& folder);
} // namespace CueImageSeeds
