/*
 * Shows the sheet as a JUCE table with a Track column and a column per sheet field, with a block
 * bar, buttons, a problem label and a pack gauge around it. The table asks for a component per
 * cell: a CDTextCell for text fields, and a combo box for the disc's genre and language. Cells
 * report typing to typed, which checks and updates the gauge without writing. They report finished
 * text to commit, which checks it, writes one undoable edit through the sheet and refreshes later.
 * The selection that focused cells set drives copy, paste, apply-to-all and keyboard moves, and
 * every editing path first checks locked.
 */
#include "editor/CDTextView.h"

#include "editor/CDTextCell.h"
#include "editor/CDTextV07t.h"
#include "editor/Project.h"

namespace
{
// JUCE table column ids must be nonzero, so field column c has id c + 2 and columnOf(2) is column
// 0.
constexpr int trackColumnId = 1;
constexpr int firstFieldId = 2; // the sheet's column 0
constexpr int gaugeHeight = 22, buttonRowHeight = 28, problemHeight = 20, gap = 6;

int columnOf (int columnId) { return columnId - firstFieldId; }

// Only the disc row's genre and language cells are combo boxes.
bool isChoice (int row, int column)
{
    return row == 0 && (column == CDTextSheet::genreColumn || column == CDTextSheet::languageColumn);
}

// The names of a code table from its first code on, the empty name standing for code 0.
juce::StringArray namesOf (int lastCode, juce::String (*nameOf) (int))
{
    // Codes named "Reserved" are left out, and the caller numbers the combo's items from 1.
    juce::StringArray names;
    for (int code = 1; code <= lastCode; ++code)
        if (const auto name = nameOf (code); name != "Reserved")
            names.add (name);
    return names;
}
} // namespace

//==================================================================================================
CDTextView::CDTextView (Project& owner)
    : sheet (owner), project (owner),
      blockBar (sheet,
                { [this] { takeSelectedText(); }, [this] { refresh(); },
                  [this] (const juce::String& problem) { problemLabel.setText (problem, juce::dontSendNotification); },
                  [this] { return locked(); } })
{
    // The block bar is given four callbacks: one commits the selected cell's text, one refreshes,
    // one shows a problem in the label and one reports the lock.
    addAndMakeVisible (blockBar);
    auto& header = table.getHeader();
    header.addColumn ("Track", trackColumnId, 50, 40, 80, juce::TableHeaderComponent::notSortable);
    // Each field column's id is firstFieldId plus its sheet column; the ISRC column is narrower.
    for (int column = 0; column < CDTextSheet::columnCount; ++column)
        header.addColumn (CDTextSheet::columnName (column), firstFieldId + column,
                          column == CDTextSheet::isrcColumn ? 110 : 150, 60, 600,
                          juce::TableHeaderComponent::notSortable);
    table.setRowHeight (24);
    addAndMakeVisible (table);

    copyColumnButton.onClick = [this]
    {
        // The text still being typed is committed first, so the copied column includes it.
        takeSelectedText();
        juce::SystemClipboard::copyTextToClipboard (
            sheet.copyText (0, sheet.getNumRows() - 1, selectedColumn, selectedColumn));
    };
    pasteButton.onClick = [this] { pasteText (juce::SystemClipboard::getTextFromClipboard()); };
    applyToAllButton.onClick = [this]
    {
        takeSelectedText();
        // The selected row's text goes into every track in the selected column as one edit.
        if (! locked() && sheet.setTexts (sheet.toAllTracks (selectedRow, selectedColumn)))
            refresh();
    };
    // Undo and redo go through keyPressed, so they share its lock check and refresh.
    undoButton.onClick = [this] { keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0)); };
    redoButton.onClick = [this] { keyPressed (juce::KeyPress ('Y', juce::ModifierKeys::commandModifier, 0)); };
    importButton.onClick = [this]
    {
        if (locked())
            return;
        // The import shows its own errors; refresh runs either way.
        CDTextV07t::importFile (sheet);
        refresh();
    };
    exportButton.onClick = [this]
    {
        takeSelectedText();
        CDTextV07t::exportFile (sheet);
    };
    for (auto* button : buttons())
        addAndMakeVisible (button);

    problemLabel.setColour (juce::Label::textColourId, juce::Colours::darkred);
    addAndMakeVisible (problemLabel);

    setSize (1280, 480);
    refresh();
}

CDTextView::~CDTextView()
{
    // The text typed last reaches the disc while the sheet is whole, and no cell calls back into the
    // view once it goes.
    takeSelectedText();
    table.setModel (nullptr);
}

int CDTextView::getNumRows() { return sheet.getNumRows(); }

void CDTextView::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // Only the Track column is painted; field cells are components.
    if (columnId != trackColumnId)
        return;
    g.setColour (juce::Colours::black);
    g.drawText (row == 0 ? juce::String ("Disc") : juce::String (row).paddedLeft ('0', 2), 4, 0, width - 8, height,
                juce::Justification::centredLeft);
}

juce::Component* CDTextView::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    const auto column = columnOf (columnId);
    // Track rows get no component for disc-only columns; the ISRC column gets a read-only cell so
    // its code is shown.
    const bool shown =
        columnId != trackColumnId && (row == 0 || sheet.isEditable (row, column) || column == CDTextSheet::isrcColumn);
    if (! shown)
    {
        delete existing;
        return nullptr;
    }

    if (isChoice (row, column))
    {
        // An existing combo is reused; any other component the table hands back for the slot is
        // deleted and replaced.
        auto* choice = dynamic_cast<juce::ComboBox*> (existing);
        if (choice == nullptr)
        {
            delete existing;
            choice = new juce::ComboBox();
            choice->addItemList (column == CDTextSheet::genreColumn
                                     ? namesOf (CDItem::lastGenreCode, CDItem::getGenreText)
                                     : namesOf (CDItem::lastLanguageCode, CDItem::getLanguageText),
                                 1);
            choice->onChange = [this, choice, column] { chose (column, choice->getText()); };
        }
        // Set without notification, so showing the disc's value does not run onChange and commit
        // it.
        choice->setText (sheet.getText (0, column), juce::dontSendNotification);
        choice->setEnabled (! locked());
        return choice;
    }

    auto* cell = dynamic_cast<CDTextCell*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new CDTextCell (*this);
    }
    cell->show (row, column);
    return cell;
}

juce::TextEditor* CDTextView::getCellEditor (int row, int column)
{
    return dynamic_cast<CDTextCell*> (table.getCellComponent (firstFieldId + column, row));
}

juce::ComboBox* CDTextView::getChoice (int column)
{
    return dynamic_cast<juce::ComboBox*> (table.getCellComponent (firstFieldId + column, 0));
}

void CDTextView::takeSelectedText()
{
    if (auto* cell = dynamic_cast<CDTextCell*> (getCellEditor (selectedRow, selectedColumn)))
        cell->takeText();
}

void CDTextView::selectCell (int row, int column)
{
    selectedRow = row;
    selectedColumn = column;
    updateButtons();
}

// The project's rules decide: a master kept as it is, or one a job works on, shows its texts only.
bool CDTextView::locked() const { return ! project.isAllowed (ProjectOperation::editDisc); }

void CDTextView::refresh()
{
    table.updateContent();
    // updateContent runs first so components exist for the current rows; cells with focus are
    // skipped so text being typed is not overwritten.
    for (int row = 0; row < sheet.getNumRows(); ++row)
        for (int column = 0; column < CDTextSheet::columnCount; ++column)
            if (auto* cell = dynamic_cast<CDTextCell*> (getCellEditor (row, column));
                cell != nullptr && ! cell->hasKeyboardFocus (false))
                cell->show (row, column);
    table.repaint();
    blockBar.refresh();
    problemLabel.setText ({}, juce::dontSendNotification);
    updateGauge();
    updateButtons();
}

void CDTextView::updateButtons()
{
    const bool editable = ! locked();
    // Apply-to-all needs the column to be editable on a track row; with no tracks, row 1 does not
    // exist and the button stays off.
    applyToAllButton.setEnabled (editable && sheet.isEditable (1, selectedColumn));
    pasteButton.setEnabled (editable);
    importButton.setEnabled (editable);
    undoButton.setEnabled (editable && project.canUndo());
    redoButton.setEnabled (editable && project.canRedo());
}

void CDTextView::typed (int row, int column, const juce::String& text)
{
    // Typing is checked and marked live but not written; the gauge counts packs as if the typed
    // text were in place.
    const auto problem = sheet.problemWith (row, column, text);
    if (auto* cell = dynamic_cast<CDTextCell*> (getCellEditor (row, column)))
        cell->mark (problem);
    problemLabel.setText (problem, juce::dontSendNotification);
    updateGauge ({ { row, column, text } });
}

bool CDTextView::commit (int row, int column, const juce::String& text)
{
    // Nothing to write counts as success, so Return still moves on: a locked project, a read-only
    // cell or unchanged text.
    if (locked() || ! sheet.isEditable (row, column) || sheet.getText (row, column) == text)
        return true;

    if (const auto problem = sheet.problemWith (row, column, text); problem.isNotEmpty())
    {
        problemLabel.setText (problem, juce::dontSendNotification);
        // False leaves the text in the cell with its problem shown, and Return does not move.
        return false;
    }

    sheet.setTexts ({ { row, column, text } });
    // The refresh is posted rather than run now, because it updates the table, which may delete or
    // replace the cell whose callback is running; the SafePointer skips it if the view has gone.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<CDTextView> (this)]
        {
            if (safe != nullptr)
                safe->refresh();
        });
    updateGauge();
    updateButtons();
    return true;
}

void CDTextView::chose (int column, const juce::String& name)
{
    // A refused name restores the combo to the disc's value.
    if (! commit (0, column, name))
        refresh();
}

void CDTextView::moveBy (int rows, int columns)
{
    auto row = selectedRow + rows, column = selectedColumn + columns;
    // Past the end of a row, on to the next row's first field; before its start, to the previous
    // row's last.
    if (column >= CDTextSheet::columnCount)
    {
        column = 0;
        ++row;
    }
    else if (column < 0)
    {
        column = CDTextSheet::columnCount - 1;
        --row;
    }
    // Rows clamp rather than wrap. Tab from row 2's Language column gives column 11, which becomes
    // row 3, column 0; from the last row's last field, Tab lands on that row's first field.
    row = juce::jlimit (0, sheet.getNumRows() - 1, row);

    // The cells that tracks do not have are passed over in the row's direction of travel.
    const auto step = columns < 0 ? -1 : 1;
    while (row > 0 && column >= 0 && column < CDTextSheet::columnCount && getCellEditor (row, column) == nullptr)
        column += step;
    // Skipping may run past either end of the row; the column is then clamped to the nearest
    // field.
    column = juce::jlimit (0, CDTextSheet::columnCount - 1, column);

    table.scrollToEnsureRowIsOnscreen (row);
    selectCell (row, column);
    // A text cell takes focus if there is one, else the disc row's combo in that column.
    if (auto* cell = getCellEditor (row, column))
        cell->grabKeyboardFocus();
    else if (auto* choice = getChoice (column))
        choice->grabKeyboardFocus();
}

bool CDTextView::pasteText (const juce::String& text)
{
    if (locked())
        return false;

    // Every pasted cell is checked before any is written, and the first problem is named by row
    // and column.
    const auto cells = sheet.pastedCells (selectedRow, selectedColumn, text);
    for (const auto& cell : cells)
        if (const auto problem = sheet.problemWith (cell.row, cell.column, cell.text); problem.isNotEmpty())
        {
            problemLabel.setText ((cell.row == 0 ? juce::String ("Disc") : "Track " + juce::String (cell.row)) + ", "
                                      + CDTextSheet::columnName (cell.column) + ": " + problem,
                                  juce::dontSendNotification);
            return false;
        }

    sheet.setTexts (cells);
    refresh();
    return true;
}

void CDTextView::updateGauge (const std::vector<CDTextSheet::Cell>& typedCells)
{
    const auto packs = sheet.packCount (typedCells);
    // The fill stops at full: packs past the limit draw a full red bar with the excess message.
    gaugeFill = juce::jmin (1.0, (double) packs / CDTextSheet::packLimit());
    gaugeOver = packs > CDTextSheet::packLimit();
    gaugeText = gaugeOver
                    ? CDTextSheet::tooLongMessage (packs)
                    : "CD-Text: " + juce::String (packs) + " of " + juce::String (CDTextSheet::packLimit()) + " packs";
    repaint();
}

bool CDTextView::keyPressed (const juce::KeyPress& key)
{
    // Only Command combinations are handled, and none when locked, so other keys pass on.
    if (! key.getModifiers().isCommandDown() || locked())
        return false;

    const auto code = key.getKeyCode();
    // Redo is Command-Y or Command-Shift-Z; Command-Z alone is undo.
    const bool redo = code == 'Y' || (code == 'Z' && key.getModifiers().isShiftDown());
    if (code != 'Z' && code != 'Y')
        return false;

    if (redo ? project.redo() : project.undo())
        refresh();
    // Undo and redo keys count as handled even when there was nothing to undo.
    return true;
}

void CDTextView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff0f0f0));
    // The gauge sits in the bottom strip that resized leaves free.
    auto gauge = getLocalBounds().reduced (gap).removeFromBottom (gaugeHeight);
    g.setColour (juce::Colours::white);
    g.fillRect (gauge);
    g.setColour (gaugeOver ? juce::Colours::red : juce::Colour (0xff4a90d9));
    g.fillRect (gauge.withWidth ((int) (gauge.getWidth() * gaugeFill)));
    g.setColour (juce::Colours::grey);
    g.drawRect (gauge);
    g.setColour (juce::Colours::black);
    g.drawText (gaugeText, gauge.reduced (6, 0), juce::Justification::centredLeft);
}

void CDTextView::resized()
{
    auto area = getLocalBounds().reduced (gap);
    // Top to bottom: block bar, table, button row, problem label, then the gauge strip left to
    // paint.
    blockBar.setBounds (area.removeFromTop (buttonRowHeight));
    area.removeFromTop (gap);
    area.removeFromBottom (gaugeHeight + gap);
    problemLabel.setBounds (area.removeFromBottom (problemHeight));
    auto buttonRow = area.removeFromBottom (buttonRowHeight);
    area.removeFromBottom (gap);
    for (auto* button : buttons())
    {
        // The apply-to-all button is wider than the others.
        button->setBounds (buttonRow.removeFromLeft (button == &applyToAllButton ? 150 : 110));
        buttonRow.removeFromLeft (gap);
    }
    table.setBounds (area);
}
