#pragma once

#include "disc/CDItem.h"
#include "formats/MasterMeasurements.h"

#include <functional>

// Measures the master's audio exactly as the DDP export lays it out (the same writer, the same
// samples), track by track at the PQ track boundaries: a track runs from its first row (its pause,
// when it has one) to the next track's first row. The programme's figures join the tracks'. The
// audio streams through in small blocks: memory does not grow with the length of the disc.
namespace MasterAnalysis
{
enum class Outcome
{
    measured,
    stopped,
    unreadable // a source could not be read as far as its rows need
};

struct Result
{
    Outcome outcome = Outcome::stopped;
    MasterMeasurements measurements; // when measured
    int unreadableTrack = 0;
};

// The disc must be numbered, as the track table leaves it. progress hears the share done now and
// then; shouldStop is asked as often, and true ends the analysis within a moment.
Result analyse (CDItem& disc, const std::function<void (double)>& progress, const std::function<bool()>& shouldStop);
} // namespace MasterAnalysis
