#pragma once

#include "disc/CDItem.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class Project;

// Every CD-Text field of the disc as a sheet: row 0 is the disc, row n track n (its index-1 item),
// a column per field. The disc alone has an identification, a genre and a language; the ISRC
// column shows each track's code and is never edited here. Texts are checked as the track table
// checks them, and every change of one or many cells is one undoable edit of the project's disc,
// made through its gate.
class CDTextSheet
{
public:
    enum Column
    {
        titleColumn,
        performerColumn,
        songwriterColumn,
        composerColumn,
        arrangerColumn,
        messageColumn,
        isrcColumn,
        identificationColumn,
        genreColumn,
        languageColumn,
        columnCount
    };

    struct Cell
    {
        int row = 0, column = 0;
        juce::String text;
    };

    explicit CDTextSheet (Project& project);

    static juce::String columnName (int column);

    // The disc and one row per track that has an index-1 item.
    int getNumRows() const;
    juce::String getText (int row, int column) const;
    bool isEditable (int row, int column) const;

    // Why the text cannot stand in the cell, as the user is told; empty when it can. Genres and
    // languages are named as the CD-Text tables name them (upper or lower case alike).
    juce::String problemWith (int row, int column, const juce::String& text) const;

    // Sets the cells as one undoable edit named after the change. Cells that are not editable or
    // hold the text already are left out; false, with nothing changed, when any text has a
    // problem or the project refuses the edit.
    bool setTexts (const std::vector<Cell>& cells);

    // The cells as tab-separated text, a line per row: what a spreadsheet pastes.
    juce::String copyText (int firstRow, int lastRow, int firstColumn, int lastColumn) const;

    // The cells that tab-separated text pasted at the cell would set, clipped to the sheet.
    std::vector<Cell> pastedCells (int row, int column, const juce::String& text) const;

    // The cells that give every track the text of the row's cell in that column.
    std::vector<Cell> toAllTracks (int row, int column) const;

    // The packs the disc's CD-Text takes as the export writes them, with the cells given in place of
    // the disc's; the limit and, past it, the message the disc check refuses the disc with.
    int packCount (const std::vector<Cell>& typed = {}) const;
    static int packLimit() { return CDItem::maximumCDTextPacks; }
    static juce::String tooLongMessage (int packs);

    // Code of a genre or language name of the tables; -1 when it names none.
    static int genreCode (const juce::String& name);
    static int languageCode (const juce::String& name);

private:
    juce::String* textField (CDItem& target, IndexItem* track, int column) const;
    IndexItem* trackStart (int row) const;
    void applyTo (CDItem& target, const std::vector<IndexItem*>& starts, const Cell& cell) const;

    Project& project;
    const CDItem& disc;
};
