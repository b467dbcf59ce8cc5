#pragma once

#include "disc/CDItem.h"
#include "editor/PlantRules.h"
#include "editor/PreflightReport.h"
#include "formats/MasterMeasurements.h"

// Checks a master before it leaves: against the audio CD's rules (the disc check, its questions as
// warnings), the plant's rules, and the measurements of its audio. Changes nothing in the disc.
namespace Preflight
{
// measurements: of this very table, or null while they are still being made.
PreflightReport check (const CDItem& disc, const PlantRules& rules, const MasterMeasurements* measurements);
} // namespace Preflight
