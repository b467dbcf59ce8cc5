/*
 * Shows a preflight report as a table and keeps it current: each change broadcast by the preflight
 * rebuilds the rows from a new report. Rows are the report's ordered findings, and every cell
 * reads from the findings vector, so the table and the vector stay in step. When asked before a
 * step, it also shows a verdict and buttons, and closing through a button ends the enclosing
 * dialog with 1 for continue or 0 for cancel.
 */
#include "editor/PreflightView.h"

namespace
{
// Pixel sizes for the layout in resized.
constexpr int gap = 10;
constexpr int buttonHeight = 28;
constexpr int rowHeight = 22;

juce::Colour colourOf (Finding::Mark mark)
{
    // Red for errors, amber for warnings, green for passes; only the mark column uses them.
    return mark == Finding::Mark::error     ? juce::Colour (0xffc62828)
           : mark == Finding::Mark::warning ? juce::Colour (0xffd08000)
                                            : juce::Colour (0xff00863e);
}
} // namespace

PreflightView::PreflightView (MasterPreflight& preflightShown, SelectFinding select)
    : preflight (preflightShown), selectFinding (std::move (select))
{
    auto& header = list.getHeader();
    const auto columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // The column ids come from the Columns enum, which starts at 1.
    header.addColumn ("Mark", markColumn, 80, 50, 120, columnFlags);
    header.addColumn ("Track", trackColumn, 70, 50, 120, columnFlags);
    header.addColumn ("Time", timeColumn, 70, 50, 120, columnFlags);
    header.addColumn ("Check", subjectColumn, 100, 50, 200, columnFlags);
    header.addColumn ("Finding", textColumn, 560, 100, 2000, columnFlags);
    list.setRowHeight (rowHeight);
    list.getViewport()->setScrollBarsShown (true, true);

    summary.setFont (juce::Font (15.0f, juce::Font::bold));
    verdict.setFont (juce::Font (15.0f));
    addAndMakeVisible (summary);
    addAndMakeVisible (list);
    // Added hidden; askBeforeStep shows them.
    addChildComponent (verdict);
    addChildComponent (continueButton);
    addChildComponent (cancelButton);
    continueButton.onClick = [this] { close (true); };
    // Return triggers Continue, but only while that button is visible.
    continueButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.onClick = [this] { close (false); };

    // Removed in the destructor, so the preflight must outlive the view.
    preflight.addChangeListener (this);
    // Fills the table before the first layout.
    refresh();
    setSize (900, 520);
}

PreflightView::~PreflightView() { preflight.removeChangeListener (this); }

void PreflightView::askBeforeStep (const juce::String& verdictText, bool mayContinue)
{
    verdict.setText (verdictText, juce::dontSendNotification);
    verdict.setVisible (true);
    continueButton.setVisible (mayContinue);
    // Without continuing, the one button reads "Close" and closes with false.
    cancelButton.setButtonText (mayContinue ? "Cancel" : "Close");
    cancelButton.setVisible (true);
    // Lays out again, because resized places the verdict and buttons only while they are visible.
    resized();
}

void PreflightView::close (bool continuing)
{
    continueChosen = continuing;
    // Outside a dialog window, only the choice is recorded.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (continuing ? 1 : 0);
}

void PreflightView::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

void PreflightView::refresh()
{
    // A fresh report on each change, so measured figures appear and edited ones drop out while the
    // view is open.
    const auto report = preflight.makeReport();
    findings = report.ordered();
    summary.setText (report.counts(), juce::dontSendNotification);
    list.updateContent();
    list.repaint();
}

void PreflightView::resized()
{
    auto area = getLocalBounds().reduced (gap);
    summary.setBounds (area.removeFromTop (24));
    area.removeFromTop (gap / 2);

    // Buttons take the bottom row, right-aligned, with the verdict above them and the list filling
    // what is left.
    if (verdict.isVisible())
    {
        auto buttons = area.removeFromBottom (buttonHeight);
        cancelButton.setBounds (buttons.removeFromRight (110));
        buttons.removeFromRight (gap);
        if (continueButton.isVisible())
            continueButton.setBounds (buttons.removeFromRight (110));
        area.removeFromBottom (gap / 2);
        verdict.setBounds (area.removeFromBottom (24));
        area.removeFromBottom (gap / 2);
    }
    list.setBounds (area);
}

void PreflightView::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll (selected ? findColour (juce::TextEditor::highlightColourId) : juce::Colours::white);
}

void PreflightView::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // Guards against rows that fall outside the findings vector after a refresh has shrunk it.
    if (row < 0 || row >= (int) findings.size())
        return;

    const auto& finding = findings[(size_t) row];
    const auto text = column == markColumn      ? PreflightReport::markText (finding.mark)
                      : column == trackColumn   ? PreflightReport::placeText (finding)
                      : column == timeColumn    ? PreflightReport::timeText (finding)
                      : column == subjectColumn ? finding.subject
                                                : finding.text;

    g.setColour (column == markColumn ? colourOf (finding.mark) : juce::Colours::black);
    g.setFont (juce::Font (14.0f, column == markColumn ? juce::Font::bold : juce::Font::plain));
    g.drawText (text, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void PreflightView::cellClicked (int row, int, const juce::MouseEvent&)
{
    // Passes a copy-free reference into findings; the callback must not keep it past a refresh.
    if (row >= 0 && row < (int) findings.size() && selectFinding != nullptr)
        selectFinding (findings[(size_t) row]);
}

juce::String PreflightView::getCellTooltip (int row, int)
{
    // Long finding texts that the cell truncates can be read in full as the tooltip.
    return row >= 0 && row < (int) findings.size() ? findings[(size_t) row].text : juce::String();
}
