#pragma once

#include "disc/CDItem.h"
#include "editor/PlantRules.h"
#include "editor/PreflightReport.h"
#include "formats/BackgroundAnalysis.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>

// The preflight of the master shown in the table, kept up to date: every change of the table drops
// the figures measured so far and measures the new table on the analysis thread. The report joins
// the figures of this very table (or none yet) with the checks of the disc as it stands. Change
// messages tell of new figures and of changes that alter the report.
class MasterPreflight : public juce::ChangeBroadcaster, private BackgroundAnalysis::Listener
{
public:
    explicit MasterPreflight (const CDItem& disc);
    ~MasterPreflight() override;

    // Message thread: the table changed (it must be numbered).
    void tableChanged();
    // Message thread: a text of the disc changed; the figures stay.
    void textsChanged() { sendChangeMessage(); }

    // The figures of the current table, once measured.
    const MasterMeasurements* getMeasurements() const { return measurements ? &*measurements : nullptr; }
    const AudioFigures* figuresOf (int track) const;

    // Whether the figures of the current table are in (or the audio could not be read).
    bool isDone() const { return done; }
    double getProgress() const { return progress; }

    // Message thread: waits for the figures behind a window with Cancel, its title given; false
    // when the user cancelled first.
    bool waitForFigures (const juce::String& title);

    // The plant's rules as the settings give them now, applied to the disc and its figures.
    PreflightReport makeReport() const;

    static PlantRules currentRules();

private:
    void analysisProgressed (int generation, double share) override;
    void analysisFinished (const MasterMeasurements& measured) override;
    void analysisFailed (int generation, int track) override;

    const CDItem& disc;
    BackgroundAnalysis analysis;
    std::optional<MasterMeasurements> measurements;
    int unreadableTrack = 0;
    // Read by the window that waits for the figures.
    std::atomic<bool> done { true };
    std::atomic<double> progress { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (MasterPreflight)
};
