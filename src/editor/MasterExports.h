#pragma once

#include "formats/PQSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MasterApproval;
class MasterPreflight;
class PreflightWindow;
class PreviewController;
class Project;

// What the main screen gives of any master, its own or a studio's: the CUE sheet with WAV files,
// and the PQ sheet on screen and as PDF.
class MasterExports
{
public:
    // The sheet opens over the screen; the preview stops first.
    MasterExports (Project& project, MasterPreflight& preflight, PreflightWindow& preflightWindow,
                   PreviewController& preview, const MasterApproval& approval, juce::Component& screen);

    bool hasMaster() const;

    // Asks for a folder and writes the CUE sheet and the WAV files into it.
    void exportCueWav();

    // Shows the PQ sheet, which the user may save as PDF from there.
    void showPQSheet();

    // The sheet of the master as it stands, with the checksums of its file set once it has one
    // and the client's approval when it is of this master.
    PQSheet makePQSheet() const;

private:
    Project& project;
    MasterPreflight& preflight;
    PreflightWindow& preflightWindow;
    PreviewController& preview;
    const MasterApproval& approval;
    juce::Component& screen;

    JUCE_DECLARE_NON_COPYABLE (MasterExports)
};
