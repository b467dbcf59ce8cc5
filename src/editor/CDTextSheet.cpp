#include "editor/CDTextSheet.h"

#include "disc/TextPatterns.h"
#include "disc/UndoableActions.h"
#include "editor/Project.h"
#include "formats/CDTextCodec.h"

namespace
{
// The text field of a column in the disc's texts or a track's; null for the other columns.
template <typename Texts>
auto textOf (Texts& texts, int column) -> decltype (&texts.title)
{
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
           || column == CDTextSheet::languageColumn;
}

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
    const char* const names[] = { "Title",   "Performer", "Songwriter",     "Composer", "Arranger",
                                  "Message", "ISRC",      "Identification", "Genre",    "Language" };
    return column >= 0 && column < columnCount ? names[column] : "";
}

IndexItem* CDTextSheet::trackStart (int row) const
{
    int found = 0;
    for (auto* item : disc.items)
        if (item->indexNumber == 1 && ++found == row)
            return item;
    return nullptr;
}

int CDTextSheet::getNumRows() const
{
    int rows = 1;
    for (const auto* item : disc.items)
        rows += item->indexNumber == 1 ? 1 : 0;
    return rows;
}

juce::String CDTextSheet::getText (int row, int column) const
{
    if (row == 0)
    {
        auto texts = DiscCDText::of (disc);
        if (auto* text = textOf (texts, column))
            return *text;
        if (column == identificationColumn)
            return texts.identification;
        if (column == genreColumn)
            return nameOrEmpty (texts.genreCode, CDItem::getGenreText);
        if (column == languageColumn)
            return nameOrEmpty (texts.languageCode, CDItem::getLanguageText);
        return {};
    }

    auto* start = trackStart (row);
    if (start == nullptr)
        return {};
    if (column == isrcColumn)
        return disc.getISRC (start->trackNumber);
    auto* text = textOf (*start, column);
    return text != nullptr ? *text : juce::String();
}

bool CDTextSheet::isEditable (int row, int column) const
{
    if (row < 0 || row >= getNumRows() || column < 0 || column >= columnCount || column == isrcColumn)
        return false;
    return row == 0 || ! isDiscOnly (column);
}

juce::String CDTextSheet::problemWith (int row, int column, const juce::String& text) const
{
    if (! isEditable (row, column))
        return {};

    if (column == genreColumn)
        return genreCode (text) < 0 ? "\"" + text + "\" is not a genre of the CD-Text list." : juce::String();
    if (column == languageColumn)
        return languageCode (text) < 0 ? "\"" + text + "\" is not a language of the CD-Text list." : juce::String();

    if (! TextPatterns::fitsCDTextLength (text))
        return "Expression too long, 160 characters allowed.";
    if (! TextPatterns::isPrintableLatin1 (text))
        return "Only ISO 8859-1 characters accepted.";
    return {};
}

void CDTextSheet::applyTo (CDItem& target, const std::vector<IndexItem*>& starts, const Cell& cell) const
{
    if (cell.row == 0)
    {
        auto texts = DiscCDText::of (target);
        if (auto* text = textOf (texts, cell.column))
            *text = cell.text;
        else if (cell.column == identificationColumn)
            texts.identification = cell.text;
        else if (cell.column == genreColumn)
            texts.genreCode = juce::jmax (0, genreCode (cell.text));
        else if (cell.column == languageColumn)
            texts.languageCode = juce::jmax (0, languageCode (cell.text));
        texts.applyTo (target);
    }
    else if (cell.row <= (int) starts.size())
    {
        if (auto* text = textOf (*starts[(size_t) cell.row - 1], cell.column))
            *text = cell.text;
    }
}

bool CDTextSheet::setTexts (const std::vector<Cell>& cells)
{
    std::vector<Cell> changes;
    for (const auto& cell : cells)
    {
        if (! isEditable (cell.row, cell.column) || getText (cell.row, cell.column) == cell.text)
            continue;
        if (problemWith (cell.row, cell.column, cell.text).isNotEmpty())
            return false;
        changes.push_back (cell);
    }
    if (changes.empty())
        return true;

    // The changes are made on a copy of the texts: the disc changes only through the actions.
    CDItem after;
    std::vector<IndexItem*> starts;
    DiscCDText::of (disc).applyTo (after);
    for (int row = 1; row < getNumRows(); ++row)
        starts.push_back (after.createItem (*trackStart (row)));
    for (const auto& cell : changes)
        applyTo (after, starts, cell);

    auto edit = project.beginEdit ("Change CD text data");
    if (! edit)
        return false;

    const auto discBefore = DiscCDText::of (disc), discAfter = DiscCDText::of (after);
    if (discBefore.title != discAfter.title || discBefore.performer != discAfter.performer
        || discBefore.songwriter != discAfter.songwriter || discBefore.composer != discAfter.composer
        || discBefore.arranger != discAfter.arranger || discBefore.message != discAfter.message
        || discBefore.identification != discAfter.identification || discBefore.genreCode != discAfter.genreCode
        || discBefore.languageCode != discAfter.languageCode)
        edit->perform (new DiscCDTextChangeAction (&edit->disc(), discBefore, discAfter, edit->view()));

    for (int row = 1; row < getNumRows(); ++row)
    {
        auto* start = trackStart (row);
        const auto& changed = *starts[(size_t) row - 1];
        bool differs = false;
        for (int column = titleColumn; column <= messageColumn; ++column)
            differs = differs || *textOf (*start, column) != *textOf (changed, column);
        if (differs)
            edit->perform (new IndexItemChangeAction (start, *start, changed, edit->view()));
    }
    return true;
}

juce::String CDTextSheet::copyText (int firstRow, int lastRow, int firstColumn, int lastColumn) const
{
    juce::StringArray lines;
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
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    std::vector<Cell> cells;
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
    for (int track = 1; track < getNumRows(); ++track)
        if (isEditable (track, column))
            cells.push_back ({ track, column, text });
    return cells;
}

int CDTextSheet::packCount (const std::vector<Cell>& typed) const
{
    // The texts alone, as the codec lays them out, on a disc of their own.
    CDItem texts;
    std::vector<IndexItem*> starts;
    DiscCDText::of (disc).applyTo (texts);
    for (int row = 1; row < getNumRows(); ++row)
    {
        starts.push_back (texts.createItem (*trackStart (row)));
        texts.items.add (starts.back());
    }
    for (const auto& cell : typed)
        if (isEditable (cell.row, cell.column))
            applyTo (texts, starts, cell);
    return texts.getCDTextPackCount();
}

juce::String CDTextSheet::tooLongMessage (int packs)
{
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
