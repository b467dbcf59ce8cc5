#pragma once

#include "disc/CDItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CustomGrid;
class MasterPreflight;
class PreviewController;
class Project;

// The track table's model and the component that holds the table: one row per index item, the audio
// items first, then the items of the data session. Every cell is an in-cell editor.
class CustomGridModel : public juce::TableListBoxModel, public juce::Component, public juce::TextEditor::Listener
{
public:
    enum ColumnIds
    {
        trackColumn = 1,
        durationColumn = 5,
        fileNameColumn = 6,
        isrcColumn = 7,
        titleColumn = 8,
        performerColumn = 9,
        flagsColumn = 10,
        // The preflight's figures of each track, shown or hidden together.
        loudnessColumn = 11,
        truePeakColumn = 12,
        samplePeakColumn = 13
    };

    // The table of the project's disc; the preview follows its selection, and the preflight's
    // figures fill the loudness columns.
    CustomGridModel (Project& project, PreviewController& preview, const MasterPreflight& preflight);
    ~CustomGridModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    // Numbers the disc and hands the running time to the preview; does not refresh the table.
    void renumberItems();
    void updateContent();

    int getNumSelectedRows() const;
    int getSelectedRow (int index = 0) const;
    void selectRow (int row, bool dontScroll, bool deselectOthersFirst);

    // The loudness and peak columns; the table's layout, saved in the settings, keeps the choice.
    void showLoudnessColumns (bool shown);
    bool areLoudnessColumnsShown() const;

    bool getLocked() const; // the project is locked or the preview plays
    bool isPlaying() const;
    bool isFilesMaster() const;

    CustomGrid& getGrid() { return *grid; }
    Project& getProject() { return project; }
    PreviewController& getPreview() { return preview; }
    // The screen the table is in, which takes the keyboard focus from a cell that commits.
    void focusScreen();
    CDItem& getDisc() { return *disc; }

    int getDropRow() const { return dropRow; }
    void setDropRow (int row) { dropRow = row; }

    // What a cell shows, and whether the user may edit it.
    struct CellContent
    {
        juce::String text, tooltip;
        bool editable = false;
    };
    CellContent getCellContent (int row, int column) const;

private:
    bool isEditable (int row, int column) const;
    juce::String figureOf (const IndexItem& item, bool firstOfTrack, int column) const;
    void present (class TableEditor& cell, int row, int column, bool selected);

    Project& project;
    PreviewController& preview;
    const MasterPreflight& preflight;
    CDItem* disc;
    std::unique_ptr<CustomGrid> grid;
    int dropRow = -1;

    JUCE_DECLARE_NON_COPYABLE (CustomGridModel)
};
