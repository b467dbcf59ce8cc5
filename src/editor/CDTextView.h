#pragma once

#include "editor/CDTextBlockBar.h"
#include "editor/CDTextSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The CD-Text window's content: the block bar (which language block is shown, its character set,
// adding, removing and moving blocks) and every field of the disc and its tracks in that block as a
// sheet with the track table's habits (type to edit, Tab and the arrows to move, Return to take a text), copy and paste
// of tab-separated cells and columns, a column's text for all tracks, undo and redo through the
// project's history, import and export of libburn's v07t sheets, and a gauge of the packs the texts take. A text the CD-Text cannot hold is
// marked in its cell while typed, with the reason in its tooltip and below the sheet, and never
// reaches the disc. A locked project is shown and never edited.
class CDTextView : public juce::Component, private juce::TableListBoxModel
{
public:
    explicit CDTextView (Project& project);
    ~CDTextView() override;

    // The cell editor of a sheet cell (column as CDTextSheet numbers them); null for cells the
    // table has not made.
    juce::TextEditor* getCellEditor (int row, int column);
    juce::ComboBox* getChoice (int column); // the disc's genre or language
    juce::TextButton& getCopyColumnButton() { return copyColumnButton; }
    juce::TextButton& getPasteButton() { return pasteButton; }
    juce::TextButton& getApplyToAllButton() { return applyToAllButton; }
    juce::TextButton& getUndoButton() { return undoButton; }
    juce::TextButton& getRedoButton() { return redoButton; }
    juce::TextButton& getImportButton() { return importButton; }
    juce::TextButton& getExportButton() { return exportButton; }
    juce::String getGaugeText() const { return gaugeText; }
    double getGaugeFill() const { return gaugeFill; }
    juce::String getProblemText() const { return problemLabel.getText(); }
    CDTextBlockBar& getBlockBar() { return blockBar; }

    // The cell the buttons act on, as the last focused cell.
    void selectCell (int row, int column);
    int getSelectedRow() const { return selectedRow; }
    int getSelectedColumn() const { return selectedColumn; }

    // Shows the disc's texts anew, after a change anywhere.
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    friend class CDTextCell;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;

    bool locked() const;
    void typed (int row, int column, const juce::String& text);
    bool commit (int row, int column, const juce::String& text);
    // What the selected cell holds reaches the disc before a button acts: a text editor tells of
    // its lost focus only later, through the message loop.
    void takeSelectedText();
    void moveBy (int rows, int columns);
    bool pasteText (const juce::String& text);
    void updateGauge (const std::vector<CDTextSheet::Cell>& typedCells = {});
    void updateButtons();
    void chose (int column, const juce::String& name);
    std::array<juce::TextButton*, 7> buttons()
    {
        return { &copyColumnButton, &pasteButton,  &applyToAllButton, &undoButton,
                 &redoButton,       &importButton, &exportButton };
    }

    CDTextSheet sheet;
    Project& project;
    CDTextBlockBar blockBar;
    juce::TableListBox table { "CD-Text", this };
    juce::TextButton copyColumnButton { "Copy Column" }, pasteButton { "Paste" },
        applyToAllButton { "Apply to All Tracks" }, undoButton { "Undo" }, redoButton { "Redo" },
        importButton { "Import v07t..." }, exportButton { "Export v07t..." };
    juce::Label problemLabel;
    juce::String gaugeText;
    double gaugeFill = 0.0;
    bool gaugeOver = false;
    int selectedRow = 0, selectedColumn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CDTextView)
};
