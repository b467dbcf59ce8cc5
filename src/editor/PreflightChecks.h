/*
 * Binds one disc, one set of plant rules and one report for a single preflight. Each public check
 * appends its findings to that report through add, and firstFrameOf finds where a track starts.
 */
#pragma once

#include "disc/CDItem.h"
#include "editor/PlantRules.h"
#include "editor/PreflightReport.h"
#include "formats/MasterMeasurements.h"

// The checks of a preflight, each adding its findings to the report.
class PreflightChecks
{
public:
    PreflightChecks (const CDItem& disc, const PlantRules& rules, PreflightReport& report);

    void discCheck();
    void runningTime();
    void trackLengths();
    void cdTextCharacters();
    void isrcs();
    void upc();
    void audio (const MasterMeasurements* measurements);

private:
    void add (Finding::Mark mark, const juce::String& subject, int track, int frame, const juce::String& text);
    void audioFigures (const AudioFigures& figures);
    int firstFrameOf (int track) const;

    // Held by reference, so the disc, the rules and the report must outlive the checks.
    const CDItem& disc;
    const PlantRules& rules;
    PreflightReport& report;
};
