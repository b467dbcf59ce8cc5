#pragma once

#include "editor/MasterPreflight.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The preflight report in a window: the counts, then one line per finding with its mark, track,
// time and text, errors first. It follows the preflight while open: figures measured meanwhile
// appear, an edit takes them away until the new table is measured. A click on a finding of a
// track calls selectFinding. Asked before a step, it also says what the report means for the step
// and offers its buttons.
class PreflightView : public juce::Component, private juce::TableListBoxModel, private juce::ChangeListener
{
public:
    using SelectFinding = std::function<void (const Finding&)>;

    PreflightView (MasterPreflight& preflight, SelectFinding selectFinding);
    ~PreflightView() override;

    // The verdict for a step and its buttons: "Continue" (also Return) and "Cancel" when continuing
    // is allowed, else one "Close".
    void askBeforeStep (const juce::String& verdict, bool mayContinue);
    bool continued() const { return continueChosen; }

    const std::vector<Finding>& getFindings() const { return findings; }
    juce::String getSummary() const { return summary.getText(); }
    juce::String getVerdict() const { return verdict.getText(); }
    juce::TableListBox& getList() { return list; }
    juce::TextButton& getContinueButton() { return continueButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    void resized() override;

private:
    enum Columns
    {
        markColumn = 1,
        trackColumn,
        timeColumn,
        subjectColumn,
        textColumn
    };

    void refresh();
    void close (bool continuing);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumRows() override { return (int) findings.size(); }
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    juce::String getCellTooltip (int row, int column) override;

    MasterPreflight& preflight;
    SelectFinding selectFinding;
    std::vector<Finding> findings;
    juce::Label summary, verdict;
    juce::TableListBox list { {}, this };
    juce::TextButton continueButton { "Continue" }, cancelButton { "Cancel" };
    bool continueChosen = false;

    JUCE_DECLARE_NON_COPYABLE (PreflightView)
};
