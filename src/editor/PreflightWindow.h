#pragma once

#include "editor/PreflightView.h"

// The preflight report as the user meets it: in a window of its own from the Tools menu, and before
// the steps that burn and upload the master whenever it is not all passed. Errors block the upload
// until they are mended; the same warnings are asked about once.
class PreflightWindow
{
public:
    PreflightWindow (MasterPreflight& preflight, juce::Component& screen, PreflightView::SelectFinding selectFinding);

    // Shows the report; it follows the table while open.
    void show();

    // Before step 2 (uploading false) or step 3: true when the step may go on.
    bool allowsStep (bool uploading);

    // Waits behind a progress window until the audio of the table is measured; false when the
    // user cancelled.
    bool waitForFigures();

    static constexpr const char* title = "Preflight";

private:
    bool ask (const juce::String& verdict, bool mayContinue);

    MasterPreflight& preflight;
    juce::Component& screen;
    PreflightView::SelectFinding selectFinding;
    juce::String acceptedFindings; // the findings the user went on with, as text

    JUCE_DECLARE_NON_COPYABLE (PreflightWindow)
};
