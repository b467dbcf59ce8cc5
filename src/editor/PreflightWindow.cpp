/*
 * Decides whether the user may go on to a burn or upload step, using a fresh preflight report. It
 * first waits for the audio figures. It lets an all-passed report through, blocks an upload that
 * has errors, and otherwise asks once in a modal report view. The non-passed findings the user
 * accepted are remembered as text, so the same findings are not asked about again. show opens the
 * same view with no verdict.
 */
#include "editor/PreflightWindow.h"

#include "app/UserInteraction.h"

namespace
{
// The findings that are not passed, one per line: what the user saw when going on.
juce::String notPassed (const PreflightReport& report)
{
    // Uses the report's order, so the same findings always give the same text.
    juce::StringArray lines;
    for (const auto& finding : report.ordered())
        if (finding.mark != Finding::Mark::pass)
            lines.add (PreflightReport::placeText (finding) + " " + finding.subject + ": " + finding.text);
    return lines.joinIntoString ("\n");
}
} // namespace

PreflightWindow::PreflightWindow (MasterPreflight& p, juce::Component& mainScreen, PreflightView::SelectFinding select)
    : preflight (p), screen (mainScreen), selectFinding (std::move (select))
{
}

void PreflightWindow::show()
{
    // The view exists only for the duration of runDialog.
    PreflightView view (preflight, selectFinding);
    UserInteraction::current().runDialog ({ title, &view, juce::Colour (0xfff0f0f0), true, true, &screen });
}

bool PreflightWindow::waitForFigures() { return preflight.waitForFigures (title); }

bool PreflightWindow::allowsStep (bool uploading)
{
    if (! waitForFigures())
        return false;

    const auto report = preflight.makeReport();
    if (report.allPassed())
        return true;

    // Only a Close button is offered, so the answer is always false.
    if (uploading && report.hasErrors())
        return ask ("The master has errors: mend them before you upload it.", false);

    const auto findings = notPassed (report);
    // Any change in the non-passed findings, including their texts, asks again.
    if (findings == acceptedFindings)
        return true;

    const auto verdict = report.hasErrors()
                             ? juce::String ("The master has errors, which block its upload. Burn a test CD anyway?")
                             : juce::String ("The master has warnings. Do you want to go on?");
    if (! ask (verdict, true))
        return false;

    // Remembered only after the user chose to continue.
    acceptedFindings = findings;
    return true;
}

bool PreflightWindow::ask (const juce::String& verdict, bool mayContinue)
{
    PreflightView view (preflight, selectFinding);
    view.askBeforeStep (verdict, mayContinue);
    UserInteraction::current().runDialog ({ title, &view, juce::Colour (0xfff0f0f0), true, true, &screen });
    // Without a Continue button, the answer is always no.
    return mayContinue && view.continued();
}
