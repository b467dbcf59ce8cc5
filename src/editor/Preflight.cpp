/*
 * Runs every preflight check in a fixed order against one report and returns that report.
 */
#include "editor/Preflight.h"

#include "editor/PreflightChecks.h"

namespace Preflight
{
PreflightReport check (const CDItem& disc, const PlantRules& rules, const MasterMeasurements* measurements)
{
    PreflightReport report;
    PreflightChecks checks (disc, rules, report);
    checks.discCheck();
    // An empty disc gets only the disc check's findings, because the later checks read the disc's
    // last item.
    if (disc.items.isEmpty())
        return report;

    checks.runningTime();
    checks.trackLengths();
    checks.cdTextCharacters();
    checks.isrcs();
    checks.upc();
    checks.audio (measurements);
    return report;
}
} // namespace Preflight
