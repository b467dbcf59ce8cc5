#pragma once

#include "disc/CDItem.h"
#include "disc/CDTextBlocksEdit.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

class Project;

// Every CD-Text field of one block of the disc as a sheet: row 0 is the disc, row n track n (its
// index-1 item), a column per field. The disc alone has an identification, a genre with its text
// and a language; the ISRC column shows each track's code and is never edited here. Texts are
// checked as the track table checks them and against the block's character set, and every change
// of one or many cells, and of the blocks, is one undoable edit of the project's disc, made through
// its gate.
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
        genreTextColumn,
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

    // The block the sheet shows (0 the first), as long as the disc has it.
    int getShownBlock() const;
    void showBlock (int block);
    int getBlockCount() const { return disc.getCDTextBlockCount(); }
    CDTextBlock getBlock (int block) const { return disc.getCDTextBlock (block); }

    // The edits of the blocks, each undoable; false, with nothing changed, when the disc cannot take
    // them (eight blocks, the last block, no block to swap with) or the project refuses the edit. The
    // sheet shows the block added or moved.
    bool addBlock (int languageCode);
    bool removeShownBlock();
    bool moveShownBlock (int places);
    // Why the shown block cannot take the character set (a text it holds has a character the set
    // has not); empty, and the set taken, when it can.
    juce::String setCharacterSet (int characterCode);

    // The disc and one row per track that has an index-1 item.
    int getNumRows() const;
    juce::String getText (int row, int column) const { return getBlockText (getShownBlock(), row, column); }
    juce::String getBlockText (int block, int row, int column) const;
    bool isEditable (int row, int column) const;

    // Why the text cannot stand in the cell, as the user is told; empty when it can. Genres and
    // languages are named as the CD-Text tables name them (upper or lower case alike).
    juce::String problemWith (int row, int column, const juce::String& text) const;

    // Sets the cells as one undoable edit named after the change. Cells that are not editable or
    // hold the text already are left out; false, with nothing changed, when any text has a
    // problem or the project refuses the edit.
    bool setTexts (const std::vector<Cell>& cells);

    // Every block's texts as setTexts would leave them, for an edit that changes more than texts;
    // none when any text has a problem.
    std::optional<CDTextBlocks> textsWith (const std::vector<Cell>& cells) const;

    // The cells of one block in a given character set.
    struct BlockCells
    {
        int characterCode = CDTextBlock::iso8859_1;
        std::vector<Cell> cells;
    };

    // Replaces every block by the ones given (one to eight), texts the cells leave out emptied, as one
    // undoable edit; false, with nothing changed, when a text has a problem in its block or the
    // project refuses the edit. The sheet shows the first block.
    bool setBlocks (const std::vector<BlockCells>& blocks);

    // Why the text cannot stand in the cell of a block in that character set; empty when it can.
    juce::String problemIn (int characterCode, int row, int column, const juce::String& text) const;

    // The cells as tab-separated text, a line per row: what a spreadsheet pastes.
    juce::String copyText (int firstRow, int lastRow, int firstColumn, int lastColumn) const;

    // The cells that tab-separated text pasted at the cell would set, clipped to the sheet.
    std::vector<Cell> pastedCells (int row, int column, const juce::String& text) const;

    // The cells that give every track the text of the row's cell in that column.
    std::vector<Cell> toAllTracks (int row, int column) const;

    // The packs the shown block takes as the export writes it, with the cells given in place of the
    // disc's; the limit of a block and, past it, the message the disc check refuses the disc with.
    int packCount (const std::vector<Cell>& typed = {}) const;
    static int packLimit() { return CDItem::maximumCDTextPacks; }
    static juce::String tooLongMessage (int packs);

    // Code of a genre or language name of the tables; -1 when it names none.
    static int genreCode (const juce::String& name);
    static int languageCode (const juce::String& name);

private:
    IndexItem* trackStart (int row) const;
    void applyTo (CDTextBlocks& texts, const Cell& cell, int block) const;
    bool perform (const CDTextBlocks& before, const CDTextBlocks& after, const juce::String& name);

    Project& project;
    const CDItem& disc;
    int shownBlock = 0;
};
