#include "editor/MasterPreflight.h"

#include "app/Job.h"
#include "app/StoredSettings.h"
#include "editor/Preflight.h"

namespace
{
// Waits on its own thread for the figures that the message thread takes in.
class FiguresWait : public Job
{
public:
    explicit FiguresWait (const MasterPreflight& p)
        : Job ("Preflight wait", "The audio is being measured."), preflight (p)
    {
    }

private:
    JobResult work (JobProgress& progress) override
    {
        progress.setStatusMessage ("Measuring the audio...");
        while (! preflight.isDone() && ! shouldStop())
        {
            progress.setProgress (preflight.getProgress());
            juce::Thread::sleep (20);
        }
        if (! preflight.isDone())
            return JobResult::cancelled;
        progress.setProgress (1.0);
        return JobResult::succeeded;
    }

    const MasterPreflight& preflight;
};

} // namespace

MasterPreflight::MasterPreflight (const CDItem& discShown) : disc (discShown) { analysis.addListener (this); }

MasterPreflight::~MasterPreflight() { analysis.removeListener (this); }

void MasterPreflight::tableChanged()
{
    measurements.reset();
    unreadableTrack = 0;
    progress = 0.0;

    if (disc.items.isEmpty())
    {
        analysis.cancel();
        done = true;
    }
    else
    {
        done = false;
        analysis.restart (disc);
    }
    sendChangeMessage();
}

const AudioFigures* MasterPreflight::figuresOf (int track) const
{
    if (measurements)
        for (const auto& figures : measurements->tracks)
            if (figures.track == track)
                return &figures;
    return nullptr;
}

PlantRules MasterPreflight::currentRules()
{
    return PlantRules::fromSettings (StoredSettings::getInstance()->getProps());
}

PreflightReport MasterPreflight::makeReport() const
{
    const auto checked = Preflight::check (disc, currentRules(), getMeasurements());
    if (unreadableTrack == 0)
        return checked;

    // The audio will not be measured: the report says why instead of that it is still being measured.
    PreflightReport report;
    for (const auto& finding : checked.getFindings())
        if (finding.subject != "Audio")
            report.add (finding);
    report.add ({ Finding::Mark::error, "Audio", unreadableTrack, -1,
                  "The audio of track " + juce::String (unreadableTrack) + " could not be read." });
    return report;
}

void MasterPreflight::analysisProgressed (int, double share) { progress = share; }

void MasterPreflight::analysisFinished (const MasterMeasurements& measured)
{
    measurements = measured;
    progress = 1.0;
    done = true;
    sendChangeMessage();
}

void MasterPreflight::analysisFailed (int, int track)
{
    unreadableTrack = track;
    done = true;
    sendChangeMessage();
}

bool MasterPreflight::waitForFigures (const juce::String& title)
{
    if (isDone())
        return true;

    FiguresWait wait (*this);
    JobWindowOptions options;
    options.title = title;
    options.hasCancelButton = true;
    options.cancelButtonText = "Cancel";
    return runJob (JobStarter::direct(), wait, options) == JobResult::succeeded && isDone();
}
