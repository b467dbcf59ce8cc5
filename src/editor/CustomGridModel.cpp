/*
 * Serves as the model and owner of the track table, and paints its rows and cells. The rows are
 * the disc's items, with row 0 being the pregap item, followed by the data items. getCellContent
 * derives each cell's text, tooltip and editability, and refreshComponentForCell reuses one
 * TableEditor per cell and sets it up through present. The three loudness columns are painted from
 * the preflight's figures instead of holding editors. The drop row that CustomGrid sets during a
 * drag is kept here and drawn as a red line. Nothing is editable while the project forbids disc
 * edits or the preview plays.
 */
#include "editor/CustomGridModel.h"

#include "editor/CustomGrid.h"
#include "editor/DiscNumbering.h"
#include "editor/MasterPreflight.h"
#include "editor/PreflightReport.h"
#include "editor/Project.h"
#include "editor/TableEditor.h"
#include "playback/PreviewController.h"

namespace
{
// The popup menu's highlight colours also serve the table's selected rows.
constexpr int highlightColourId = juce::PopupMenu::highlightedBackgroundColourId;
constexpr int highlightedTextColourId = juce::PopupMenu::highlightedTextColourId;

// The flags cell's tooltip: what its codes mean, or which codes an audio row may take.
juce::String describeFlags (const IndexItem& item, bool isDataRow)
{
    juce::StringArray meanings;
    if (item.preEmphasis)
        meanings.add ("pre-emphasis (the preview de-emphasises the track)");
    if (item.copyPermitted)
        meanings.add ("digital copy permitted");

    // Returns the flag codes followed by their meanings. A data row without flags gets no tooltip,
    // while an audio row without flags gets a hint.
    if (! meanings.isEmpty())
        return item.getFlagsText() + ": " + meanings.joinIntoString (", ");
    if (isDataRow)
        return {};
    return "Flags of the track: PRE for pre-emphasis, DCP for digital copy permitted (must be on index 1 of a track)";
}

void paintSelectedRow (juce::Graphics& g, juce::Colour highlight, int width, int height)
{
    // Draws a vertical gradient from a brighter tone at the top to the highlight at the bottom,
    // then a one-pixel lighter line at the top, all inset by one pixel.
    g.setGradientFill (
        juce::ColourGradient::vertical (highlight.brighter (1.0f), 1.0f, highlight, 1.0f + (float) height));
    g.fillRect (1, 1, width - 2, height - 2);
    g.setColour (highlight.brighter (0.5f));
    g.fillRect (1, 1, width - 2, 1);
}
// These three columns have no editor. paintCell draws their text instead.
bool isLoudnessColumn (int column)
{
    return column == CustomGridModel::loudnessColumn || column == CustomGridModel::truePeakColumn
           || column == CustomGridModel::samplePeakColumn;
}

// The header's menu lists every column, and first the loudness group to show or hide at once.
class TrackTableHeader : public juce::TableHeaderComponent
{
public:
    explicit TrackTableHeader (CustomGridModel& m) : model (m) {}

    void addMenuItems (juce::PopupMenu& menu, int columnIdClicked) override
    {
        // The entry is ticked when any of the three columns is visible.
        menu.addItem (loudnessGroupItem, "Loudness and Peak", true, model.areLoudnessColumnsShown());
        menu.addSeparator();
        juce::TableHeaderComponent::addMenuItems (menu, columnIdClicked);
    }

    void reactToMenuItem (int menuReturnId, int columnIdClicked) override
    {
        // If any of the three columns is visible the click hides all of them, and otherwise it
        // shows all three.
        if (menuReturnId == loudnessGroupItem)
            model.showLoudnessColumns (! model.areLoudnessColumnsShown());
        else
            juce::TableHeaderComponent::reactToMenuItem (menuReturnId, columnIdClicked);
    }

private:
    // This id must differ from every column id, because the base menu's items carry the column
    // ids.
    static constexpr int loudnessGroupItem = 0x1000;
    CustomGridModel& model;
};
} // namespace

CustomGridModel::CustomGridModel (Project& projectShown, PreviewController& previewFollowing,
                                  const MasterPreflight& preflightShown)
    : project (projectShown), preview (previewFollowing), preflight (preflightShown),
      disc (&projectShown.getDiscToReplace())
{
    // The grid takes this model and the disc, and it calls back into both for selection and drops.
    grid = std::make_unique<CustomGrid> (this, disc);
    grid->setHeader (std::make_unique<TrackTableHeader> (*this));
    addAndMakeVisible (*grid);

    auto& header = grid->getHeader();
    const auto columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                             | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;

    // Every column can be resized between 50 and 400 pixels, dragged, and listed on the header's
    // menu.
    const auto addColumn = [&] (const char* title, int id, int width)
    { header.addColumn (title, id, width, 50, 400, columnFlags); };
    addColumn ("Track", trackColumn, 45);
    addColumn ("Duration", durationColumn, 65);
    // Only a files master has a column for source files.
    if (isFilesMaster())
        addColumn ("File Name", fileNameColumn, 104);
    addColumn ("ISRC", isrcColumn, 104);
    addColumn ("Flags", flagsColumn, 60);
    addColumn ("Song Title", titleColumn, 104);
    addColumn ("Performer", performerColumn, 104);

    // These columns keep every flag except visible, so they can be turned on from the menu. Their
    // width is capped at 200 pixels.
    const auto hidden = columnFlags & ~juce::TableHeaderComponent::visible;
    header.addColumn ("Loudness", loudnessColumn, 90, 50, 200, hidden);
    header.addColumn ("True Peak", truePeakColumn, 85, 50, 200, hidden);
    header.addColumn ("Peak", samplePeakColumn, 85, 50, 200, hidden);
}

void CustomGridModel::showLoudnessColumns (bool shown)
{
    for (auto column : { loudnessColumn, truePeakColumn, samplePeakColumn })
        grid->getHeader().setColumnVisible (column, shown);
}

bool CustomGridModel::areLoudnessColumnsShown() const
{
    auto& header = grid->getHeader();
    return header.isColumnVisible (loudnessColumn) || header.isColumnVisible (truePeakColumn)
           || header.isColumnVisible (samplePeakColumn);
}

// Destroys the grid, which points back to this model, while the rest of the model still exists.
CustomGridModel::~CustomGridModel() { grid.reset(); }

int CustomGridModel::getNumRows()
{
    const auto n = disc->getItemSize();
    // A disc with fewer than two items (the pregap item alone) shows an empty table, even if it
    // has data items.
    return n >= 2 ? n + disc->dataItems.size() : 0;
}

void CustomGridModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    const auto n = disc->getItemSize();
    const auto highlight = findColour (highlightColourId);

    // Audio rows are grey. A drop marker is a 2-pixel red line at the top of the drop row, or at
    // the bottom of the last audio row when the drop row equals the item count.
    if (row < n)
    {
        if (disc->items.isEmpty() && disc->dataItems.isEmpty())
            return;

        if (selected)
            paintSelectedRow (g, highlight, width, height);
        else
            g.fillAll (juce::Colour (0xffcccccc));

        g.setColour (juce::Colours::red);
        if (dropRow == row)
            g.fillRect (0, 0, width, 2);
        else if (row + 1 == n && dropRow == n)
            g.fillRect (0, height - 2, width, 2);
        return;
    }

    // Data rows are light green.
    if (disc->dataItems.isEmpty())
        return;

    if (selected)
        paintSelectedRow (g, highlight, width, height);
    else
        g.fillAll (juce::Colour (0xffeeffee));
}

//==================================================================================================
CustomGridModel::CellContent CustomGridModel::getCellContent (int row, int column) const
{
    const auto n = disc->getItemSize();
    const bool isDataRow = row >= n;

    // Data rows beyond the list, and audio rows of a disc with no items, have empty cells.
    if (isDataRow ? row - n >= disc->dataItems.size() : disc->items.isEmpty())
        return {};

    const auto& item = isDataRow ? *disc->dataItems[row - n] : *disc->getItem (row);
    // A data row counts as the start of a track only when it is the first data row. An audio row
    // starts a track when its track number differs from the row above.
    const bool firstOfTrack =
        isDataRow ? row == n : row == 0 || item.trackNumber != disc->getItem (row - 1)->trackNumber;

    // Where a text is empty, the tooltip of an audio row tells what belongs in the cell.
    const auto textOrHint = [isDataRow] (const juce::String& text, const char* hint)
    { return text.isNotEmpty() || isDataRow ? text : juce::String (hint); };

    CellContent cell;
    switch (column)
    {
        case trackColumn:
            // The track number appears only on the row that starts the track, so the other index
            // rows of that track stay blank.
            cell.text = firstOfTrack ? juce::String (item.trackNumber) : juce::String();
            cell.tooltip = cell.text.isNotEmpty() ? "Track " + cell.text : juce::String();
            break;
        case durationColumn:
            cell.text = item.duration.toString();
            // The tooltip adds the duration's length in frames.
            cell.tooltip = cell.text + " (" + juce::String (item.duration.getTimeInFrames()) + " frames)";
            break;
        case fileNameColumn:
            // An audio row shows only the file's name, with the full shown path in the tooltip. A
            // data row shows its file name as stored.
            cell.tooltip = isDataRow ? item.fileName : item.getShownPath();
            cell.text = isDataRow ? item.fileName : juce::File (cell.tooltip).getFileName();
            break;
        case isrcColumn:
            cell.text = item.isrc;
            cell.tooltip = textOrHint (cell.text, "ISRC code of the track (must be on the first index of a track)");
            break;
        case titleColumn:
            cell.text = item.title;
            cell.tooltip = textOrHint (cell.text, "CD Text track title (must be on index 1 of a track)");
            break;
        case performerColumn:
            cell.text = item.performer;
            cell.tooltip = textOrHint (cell.text, "CD Text track performer (must be on index 1 of a track)");
            break;
        case flagsColumn:
            cell.text = item.getFlagsText();
            cell.tooltip = describeFlags (item, isDataRow);
            break;
        case loudnessColumn:
        case truePeakColumn:
        case samplePeakColumn:
            cell.text = isDataRow ? juce::String() : figureOf (item, firstOfTrack, column);
            break;
        default:
            break;
    }

    cell.editable = ! isDataRow && isEditable (row, column);
    return cell;
}

// The track's figures on the row that starts it, once the preflight has measured this table.
juce::String CustomGridModel::figureOf (const IndexItem& item, bool firstOfTrack, int column) const
{
    // Returns nothing on rows that do not start a track, and nothing when the preflight has no
    // figures for that track.
    const auto* figures = firstOfTrack ? preflight.figuresOf (item.trackNumber) : nullptr;
    if (figures == nullptr)
        return {};

    return column == loudnessColumn   ? PreflightReport::decibels (figures->integrated, "LUFS")
           : column == truePeakColumn ? PreflightReport::decibels (figures->truePeak, "dBTP")
                                      : PreflightReport::decibels (figures->samplePeak, "dBFS");
}

void CustomGridModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    // All other columns are drawn by their cell editors.
    if (! isLoudnessColumn (column))
        return;

    g.setColour (selected ? findColour (highlightedTextColourId) : juce::Colours::black);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    // Draws right-aligned text with a 4-pixel margin on each side.
    g.drawText (getCellContent (row, column).text, 4, 0, width - 8, height, juce::Justification::centredRight, true);
}

bool CustomGridModel::isEditable (int row, int column) const
{
    // Data rows and any row of a locked table are never editable.
    if (getLocked() || row >= disc->getItemSize())
        return false;

    // The pregap item takes only an ISRC.
    if (row == 0)
        return column == isrcColumn;

    const auto& item = *disc->getItem (row);
    const auto* previous = disc->getItem (row - 1);
    // previous is never null here, since row is at least 1.
    const auto* next = disc->getNextItem (row);

    switch (column)
    {
        case durationColumn:
            // A duration can be edited only when the next item belongs to the same track, so the
            // last index of a track is never editable.
            return next != nullptr && next->trackNumber == item.trackNumber;
        case isrcColumn:
            // An ISRC belongs on the first item of a track. Another item's cell stays editable
            // only while it holds one, so that ISRC can still be cleared.
            return previous->trackNumber != item.trackNumber || item.isrc.isNotEmpty();
        case titleColumn:
            // The same rule covers title, performer and flags: they belong on index 1, and other
            // rows stay editable only while they hold a value.
            return item.indexNumber == 1 || item.title.isNotEmpty();
        case performerColumn:
            return item.indexNumber == 1 || item.performer.isNotEmpty();
        case flagsColumn:
            return item.indexNumber == 1 || item.getFlagsText().isNotEmpty();
        default:
            return false;
    }
}

void CustomGridModel::present (TableEditor& cell, int row, int column, bool selected)
{
    const auto content = getCellContent (row, column);
    const bool locked = getLocked();
    const bool readOnly = ! content.editable;
    const auto highlight = findColour (highlightColourId);

    // Read-only and locked cells drop their box so they read as plain text. Editable cells get a
    // white box with a light blue outline, or the highlight colour when selected.
    if (readOnly || locked)
    {
        for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::shadowColourId })
            cell.setColour (id, juce::Colours::transparentBlack);
    }
    else
    {
        cell.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
        cell.setColour (juce::TextEditor::outlineColourId, selected ? highlight : juce::Colours::lightblue);
        cell.setColour (juce::TextEditor::shadowColourId, selected ? highlight : juce::Colours::lightblue);
    }

    // Only a selected box-less cell sits on the highlight and needs the highlighted text colour.
    cell.setColour (juce::TextEditor::textColourId, selected && (readOnly || locked)
                                                        ? findColour (highlightedTextColourId)
                                                        : findColour (juce::TextEditor::textColourId));

    cell.clear();
    // Passing false sets the text without notifying listeners, so filling a cell does not look
    // like typing.
    cell.setText (content.text, false);

    // The content's tooltip is shown only while locked. An unlocked read-only cell instead points
    // to the context menu, and an editable cell has no tooltip.
    if (locked)
        cell.setTooltip (content.tooltip);
    else
        cell.setTooltip (readOnly ? "Rightclick (or cmd click) for menu" : juce::String());

    // Tells the editor which cell it now shows, because editors are reused across rows.
    cell.setCell (row, column);
    cell.setReadOnly (readOnly);
    cell.setCaretPosition (0);

    // On a files master, a read-only cell shows a hand because rows can be dragged by it, and an
    // editable cell shows a text cursor.
    if (locked || ! isFilesMaster())
        cell.setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        cell.setMouseCursor (readOnly ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::IBeamCursor);
}

juce::Component* CustomGridModel::refreshComponentForCell (int row, int column, bool selected,
                                                           juce::Component* existing)
{
    // The figures are painted: they change when measured, never under a user's typing.
    if (isLoudnessColumn (column))
    {
        // Returning null leaves the cell to paintCell, and any editor left from a reused slot is
        // deleted.
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<TableEditor*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new TableEditor (grid.get(), {}, {}, disc);
        cell->setCaretVisible (true);
        // Tab is not inserted as text, so it can move between cells.
        cell->setTabKeyUsedAsCharacter (false);
        cell->setFont (juce::Font (14.0f, juce::Font::plain));
        // This model listens to each editor so that Return can end the edit.
        cell->addListener (this);
    }

    present (*cell, row, column, selected);
    return cell;
}

juce::var CustomGridModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::String description;
    // Lists the dragged rows 1-based and separated by spaces. For example, rows 0 and 2 give "1
    // 3".
    for (int i = 0; i < rows.size(); ++i)
        description << (rows[i] + 1) << " ";
    return description.trim();
}

void CustomGridModel::resized() { grid->setBounds (getLocalBounds().reduced (2)); }

// Return moves the focus to the parent, so the editor loses focus and its text is taken.
void CustomGridModel::textEditorReturnKeyPressed (juce::TextEditor&) { focusScreen(); }

void CustomGridModel::focusScreen()
{
    if (auto* screen = getParentComponent())
        screen->grabKeyboardFocus();
}

//==================================================================================================
void CustomGridModel::renumberItems() { preview.setTotalLength (DiscNumbering::renumber (*disc)); }

void CustomGridModel::updateContent() { grid->updateContent(); }

int CustomGridModel::getNumSelectedRows() const { return grid->getNumSelectedRows(); }

int CustomGridModel::getSelectedRow (int index) const { return grid->getSelectedRow (index); }

void CustomGridModel::selectRow (int row, bool dontScroll, bool deselectOthersFirst)
{
    grid->selectRow (row, dontScroll, deselectOthersFirst);
}

// The table is read-only while the project forbids editing the disc and also while the preview
// plays.
bool CustomGridModel::getLocked() const { return ! project.isAllowed (ProjectOperation::editDisc) || isPlaying(); }

bool CustomGridModel::isPlaying() const { return preview.getTransport().isPlaying(); }

bool CustomGridModel::isFilesMaster() const { return project.getMasterType() == MasterType::files; }
