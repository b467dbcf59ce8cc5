/*
 * Maps the disc's CD-Text onto a grid of rows and columns and turns grid edits into undoable edits
 * of the disc. Reads go through getBlockText, which finds a track row's index-1 item by counting.
 * Writes copy the disc's texts as CDTextBlocks, lay the cells into the copy with applyTo and check
 * them with problemIn. They then hand before and after to perform, which opens one project edit.
 * The shown block is clamped to the disc's block count on every read, and pack counting lays the
 * texts out on a scratch disc so the project's disc is untouched.
 */
#include "editor/CDTextSheet.h"

#include "disc/TextPatterns.h"
#include "editor/Project.h"
#include "formats/CDTextCodec.h"

namespace
{
// The text field of a column in the disc's texts or a track's; null for the other columns.
template <typename Texts>
auto textOf (Texts& texts, int column) -> decltype (&texts.title)
{
    // Only the six text columns map to a field; the ISRC and disc-only columns fall to null, so
    // callers handle them separately.
    switch (column)
    {
        case CDTextSheet::titleColumn:
            return &texts.title;
        case CDTextSheet::performerColumn:
            return &texts.performer;
        case CDTextSheet::songwriterColumn:
            return &texts.songwriter;
        case CDTextSheet::composerColumn:
            return &texts.composer;
        case CDTextSheet::arrangerColumn:
            return &texts.arranger;
        case CDTextSheet::messageColumn:
            return &texts.message;
        default:
            return nullptr;
    }
}

bool isDiscOnly (int column)
{
    return column == CDTextSheet::identificationColumn || column == CDTextSheet::genreColumn
           || column == CDTextSheet::genreTextColumn || column == CDTextSheet::languageColumn;
}

bool isChoice (int column) { return column == CDTextSheet::genreColumn || column == CDTextSheet::languageColumn; }

// The name is trimmed and matched case-insensitively, so one typed in other case with spaces
// around it finds the same code. An empty name gives 0, so clearing a choice is accepted. Codes
// named "Reserved" never match, and an unknown name gives -1.
int codeNamed (const juce::String& name, int lastCode, juce::String (*nameOf) (int))
{
    const auto wanted = name.trim();
    if (wanted.isEmpty())
        return 0;

    for (int code = 1; code <= lastCode; ++code)
        if (nameOf (code).equalsIgnoreCase (wanted) && nameOf (code) != "Reserved")
            return code;
    return -1;
}

// The codes' names as the sheet shows them: the first of each table ("Not used") as empty.
juce::String nameOrEmpty (int code, juce::String (*nameOf) (int)) { return code == 0 ? juce::String() : nameOf (code); }
} // namespace

CDTextSheet::CDTextSheet (Project& owner) : project (owner), disc (owner.getDisc()) {}

juce::String CDTextSheet::columnName (int column)
{
    const char* const names[] = { "Title", "Performer",      "Songwriter", "Composer",   "Arranger", "Message",
                                  "ISRC",  "Identification", "Genre",      "Genre Text", "Language" };
    // Out-of-range columns give an empty name rather than reading past the array.
    return column >= 0 && column < columnCount ? names[column] : "";
}

IndexItem* CDTextSheet::trackStart (int row) const
{
    // Row n is the n-th item with index number 1 in disc order, counting from 1. Row 0 and rows
    // past the last track find none, since found is at least 1 when it is compared.
    int found = 0;
    for (auto* item : disc.items)
        if (item->indexNumber == 1 && ++found == row)
            return item;
    return nullptr;
}

int CDTextSheet::getNumRows() const
{
    // One row for the disc plus one per index-1 item: a disc with three tracks has four rows.
    int rows = 1;
    for (const auto* item : disc.items)
        rows += item->indexNumber == 1 ? 1 : 0;
    return rows;
}

// Clamped on each read, so a stored index the disc no longer has falls to its last block.
int CDTextSheet::getShownBlock() const { return juce::jlimit (0, getBlockCount() - 1, shownBlock); }

void CDTextSheet::showBlock (int block) { shownBlock = juce::jlimit (0, getBlockCount() - 1, block); }

juce::String CDTextSheet::getBlockText (int block, int row, int column) const
{
    if (row == 0)
    {
        // Row 0 reads the block's disc-wide fields; genre and language are shown by name, with
        // code 0 as an empty cell.
        auto texts = disc.getCDTextBlock (block);
        if (auto* text = textOf (texts.texts, column))
            return *text;
        if (column == identificationColumn)
            return texts.identification;
        if (column == genreColumn)
            return nameOrEmpty (texts.genreCode, CDItem::getGenreText);
        if (column == genreTextColumn)
            return texts.genreText;
        if (column == languageColumn)
            return nameOrEmpty (texts.languageCode, CDItem::getLanguageText);
        return {};
    }

    auto* start = trackStart (row);
    if (start == nullptr)
        return {};
    // The ISRC belongs to the track, not to a block, so every block shows the same code.
    if (column == isrcColumn)
        return disc.getISRC (start->trackNumber);
    auto texts = CDItem::getTrackTexts (*start, block);
    auto* text = textOf (texts, column);
    return text != nullptr ? *text : juce::String();
}

bool CDTextSheet::isEditable (int row, int column) const
{
    // Out-of-range cells and the ISRC column are never editable; disc-only columns are editable
    // only on row 0.
    if (row < 0 || row >= getNumRows() || column < 0 || column >= columnCount || column == isrcColumn)
        return false;
    return row == 0 || ! isDiscOnly (column);
}

juce::String CDTextSheet::problemWith (int row, int column, const juce::String& text) const
{
    // Texts are checked against the character set of the block currently shown.
    return problemIn (disc.getCDTextBlock (getShownBlock()).characterCode, row, column, text);
}

juce::String CDTextSheet::problemIn (int characterCode, int row, int column, const juce::String& text) const
{
    // A cell that cannot be edited reports no problem.
    if (! isEditable (row, column))
        return {};

    // Choice columns are checked by name only; an empty name maps to code 0 and passes.
    if (column == genreColumn)
        return genreCode (text) < 0 ? "\"" + text + "\" is not a genre of the CD-Text list." : juce::String();
    if (column == languageColumn)
        return languageCode (text) < 0 ? "\"" + text + "\" is not a language of the CD-Text list." : juce::String();

    // Length is checked before the character set, so an overlong text reports only its length.
    if (! TextPatterns::fitsCDTextLength (text))
        return "Expression too long, 160 characters allowed.";
    // A blank block with just the character code set checks the characters without touching the
    // disc's blocks.
    CDTextBlock block;
    block.characterCode = characterCode;
    return block.problemWith (text);
}

void CDTextSheet::applyTo (CDTextBlocks& texts, const Cell& cell, int block) const
{
    // Writes one cell into a copy of the texts. On row 0 the non-text columns store genre and
    // language as codes, an unknown name becoming 0. Track rows past the copy's track texts, and
    // track columns with no text field, are left alone.
    if (cell.row == 0)
    {
        auto& discTexts = texts.blocks[(size_t) block];
        if (auto* text = textOf (discTexts.texts, cell.column))
            *text = cell.text;
        else if (cell.column == identificationColumn)
            discTexts.identification = cell.text;
        else if (cell.column == genreColumn)
            discTexts.genreCode = juce::jmax (0, genreCode (cell.text));
        else if (cell.column == genreTextColumn)
            discTexts.genreText = cell.text;
        else if (cell.column == languageColumn)
            discTexts.languageCode = juce::jmax (0, languageCode (cell.text));
    }
    else if (cell.row <= (int) texts.trackTexts.size())
    {
        if (auto* text = textOf (texts.trackTexts[(size_t) cell.row - 1][(size_t) block], cell.column))
            *text = cell.text;
    }
}

bool CDTextSheet::perform (const CDTextBlocks& before, const CDTextBlocks& after, const juce::String& name)
{
    // Equal texts need no edit, so nothing is pushed onto the undo history, yet the call counts as
    // done.
    if (after == before)
        return true;

    // The project may refuse the edit; then nothing changes and false goes back to the caller.
    auto edit = project.beginEdit (name);
    if (! edit)
        return false;
    edit->perform (new CDTextBlocksChangeAction (&edit->disc(), before, after, edit->view()));
    return true;
}

std::optional<CDTextBlocks> CDTextSheet::textsWith (const std::vector<Cell>& cells) const
{
    auto after = CDTextBlocks::of (disc);
    for (const auto& cell : cells)
    {
        // Unchanged and non-editable cells are skipped before checking, so a paste that spans
        // read-only columns still goes through.
        if (! isEditable (cell.row, cell.column) || getText (cell.row, cell.column) == cell.text)
            continue;
        // One bad text rejects the whole set, so a change of many cells is all or nothing.
        if (problemWith (cell.row, cell.column, cell.text).isNotEmpty())
            return std::nullopt;
        applyTo (after, cell, getShownBlock());
    }
    return after;
}

bool CDTextSheet::setTexts (const std::vector<Cell>& cells)
{
    const auto after = textsWith (cells);
    return after.has_value() && perform (CDTextBlocks::of (disc), *after, "Change CD text data");
}

bool CDTextSheet::setBlocks (const std::vector<BlockCells>& blocks)
{
    if (blocks.empty() || (int) blocks.size() > CDTextBlock::maximumBlocks)
        return false;

    const auto before = CDTextBlocks::of (disc);
    auto after = before;
    // Every block and every track's texts are reset to the new block count, so fields the given
    // cells leave out end empty.
    after.blocks.assign (blocks.size(), {});
    for (auto& ofTrack : after.trackTexts)
        ofTrack.assign (blocks.size(), {});

    for (size_t block = 0; block < blocks.size(); ++block)
    {
        after.blocks[block].characterCode = blocks[block].characterCode;
        for (const auto& cell : blocks[block].cells)
        {
            if (! isEditable (cell.row, cell.column))
                continue;
            // Each block's texts are checked against that block's own character set, not the shown
            // block's.
            if (problemIn (blocks[block].characterCode, cell.row, cell.column, cell.text).isNotEmpty())
                return false;
            applyTo (after, cell, (int) block);
        }
    }
    if (! perform (before, after, "Import CD-Text sheet"))
        return false;
    // Block 0 is shown after the import because the old shown index may not exist in the new set.
    showBlock (0);
    return true;
}

bool CDTextSheet::addBlock (int languageCode)
{
    const auto before = CDTextBlocks::of (disc);
    auto after = before;
    if (! after.addBlock (languageCode) || ! perform (before, after, "Add CD-Text block"))
        return false;
    // The new block is the last, so the sheet moves to it.
    showBlock (getBlockCount() - 1);
    return true;
}

bool CDTextSheet::removeShownBlock()
{
    const auto before = CDTextBlocks::of (disc);
    auto after = before;
    return after.removeBlock (getShownBlock()) && perform (before, after, "Remove CD-Text block");
}

bool CDTextSheet::moveShownBlock (int places)
{
    const auto before = CDTextBlocks::of (disc);
    auto after = before;
    const auto block = getShownBlock();
    if (! after.moveBlock (block, places) || ! perform (before, after, "Move CD-Text block"))
        return false;
    // The sheet follows the moved block: moving block 2 by -1 shows block 1.
    showBlock (block + places);
    return true;
}

juce::String CDTextSheet::setCharacterSet (int characterCode)
{
    const auto before = CDTextBlocks::of (disc);
    auto after = before;
    // Only the shown block's character code changes; every other field stays.
    after.blocks[(size_t) getShownBlock()].characterCode = characterCode;
    const auto changed = after.blocks[(size_t) getShownBlock()];

    // Each editable text cell of the shown block is checked against the new set; genre and
    // language are skipped, since they are stored as codes. The first failure is named by row and
    // column, as "Track 3, Title: ...", and nothing changes.
    for (int row = 0; row < getNumRows(); ++row)
        for (int column = 0; column < columnCount; ++column)
            if (isEditable (row, column) && ! isChoice (column))
                if (const auto problem = changed.problemWith (getText (row, column)); problem.isNotEmpty())
                    return (row == 0 ? juce::String ("Disc") : "Track " + juce::String (row)) + ", "
                           + columnName (column) + ": " + problem;

    return perform (before, after, "Change CD-Text character set")
               ? juce::String()
               : juce::String ("The project does not allow changes now.");
}

juce::String CDTextSheet::copyText (int firstRow, int lastRow, int firstColumn, int lastColumn) const
{
    juce::StringArray lines;
    // A line per row, its cells split by tabs, with no line break after the last row.
    for (int row = firstRow; row <= lastRow; ++row)
    {
        juce::StringArray cells;
        for (int column = firstColumn; column <= lastColumn; ++column)
            cells.add (getText (row, column));
        lines.add (cells.joinIntoString ("\t"));
    }
    return lines.joinIntoString ("\n");
}

std::vector<CDTextSheet::Cell> CDTextSheet::pastedCells (int row, int column, const juce::String& text) const
{
    auto lines = juce::StringArray::fromLines (text);
    // Trailing empty lines, such as the final line break a spreadsheet adds, are dropped so they
    // do not count as rows.
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    std::vector<Cell> cells;
    // Lines map to rows from the target cell down, and tab-separated values to columns rightward,
    // clipped at the sheet's edge. Non-editable targets are dropped but keep their place: A, B and
    // C pasted at a track's Message column keep A, drop B on ISRC and drop C on the disc-only
    // identification.
    for (int line = 0; line < lines.size() && row + line < getNumRows(); ++line)
    {
        const auto values = juce::StringArray::fromTokens (lines[line], "\t", "");
        for (int i = 0; i < values.size() && column + i < columnCount; ++i)
            if (isEditable (row + line, column + i))
                cells.push_back ({ row + line, column + i, values[i] });
    }
    return cells;
}

std::vector<CDTextSheet::Cell> CDTextSheet::toAllTracks (int row, int column) const
{
    std::vector<Cell> cells;
    const auto text = getText (row, column);
    // The source row is included when it is a track, and setTexts skips it as unchanged; a
    // disc-only column yields no cells.
    for (int track = 1; track < getNumRows(); ++track)
        if (isEditable (track, column))
            cells.push_back ({ track, column, text });
    return cells;
}

int CDTextSheet::packCount (const std::vector<Cell>& typed) const
{
    // The texts alone, as the codec lays them out, on a disc of their own.
    auto texts = CDTextBlocks::of (disc);
    // Only the editable typed cells are laid into the shown block, as setTexts would lay them.
    for (const auto& cell : typed)
        if (isEditable (cell.row, cell.column))
            applyTo (texts, cell, getShownBlock());

    CDItem scratch;
    // Each start item is replaced by the item the scratch disc creates from it, which is then
    // added there, so applying the texts fills the scratch disc rather than the project's.
    for (auto& start : texts.starts)
    {
        start = scratch.createItem (*start);
        scratch.items.add (start);
    }
    texts.applyTo (scratch);
    return scratch.getCDTextPackCount (getShownBlock());
}

juce::String CDTextSheet::tooLongMessage (int packs)
{
    // The excess is given in bytes: the packs beyond the limit times the data size of a pack, and
    // 0 at or under the limit.
    return CDItem::cdTextTooLongText (juce::jmax (0, packs - packLimit()) * CDText::dataSize);
}

int CDTextSheet::genreCode (const juce::String& name)
{
    return codeNamed (name, CDItem::lastGenreCode, CDItem::getGenreText);
}

int CDTextSheet::languageCode (const juce::String& name)
{
    return codeNamed (name, CDItem::lastLanguageCode, CDItem::getLanguageText);
}
